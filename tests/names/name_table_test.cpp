// The name table: hashing, chains, the two byte banks, the class rules of
// ID_LOOKUP, PRINT_ID and the reserved words entered at start-up.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "driver/driver.h"
#include "support/fresh_state.h"
#include "input/input.h"
#include "names/names.h"
#include "phases/phases.h"
#include "support/cp866.h"

namespace {

class NameTableTest : public testing::Test {
 protected:
  void SetUp() override {
    START_FROM_SCRATCH(false);
  }

  // Looks up text (bytes) with class t; the text stands at BUFFER[1..].
  static NAME_POINTER Lookup(std::string_view text, int t) { return LOOKUP_TEXT(text, t); }

  static std::string Text(int p) { return NAME_TEXT(p); }

  static std::string Printed(int p) {
    CONSOLE_FLUSH();
    testing::internal::CaptureStdout();
    PRINT_ID(p);
    CONSOLE_FLUSH();
    return testing::internal::GetCapturedStdout();
  }
};

// The chain heads show where each text hashed to: a new name is the head of
// its chain.
TEST_F(NameTableTest, HashValuesOfTheWorkedExamples) {
  struct Case {
    const char* text;
    int hash;
  };
  // "a" = 97; "ab" = 2*97+98 = 292; "and": 2*97+110 = 304, 2*304+100 = 708
  // = 2 mod 353; "begin": 98, 297, 697-353 = 344, 793-706 = 87, 174+110 = 284.
  for (Case c : {Case{"a", 97}, Case{"ab", 292}, Case{"and", 2}, Case{"begin", 284}}) {
    NAME_POINTER p = Lookup(c.text, ILK_NORMAL);
    EXPECT_EQ(HASH[c.hash], p) << c.text;
    EXPECT_EQ(LINK[p], 0) << c.text;
  }
}

TEST_F(NameTableTest, NewNamesGoToTheFrontOfTheirChainAndAreToldApartByCharacters) {
  // "ab" and "Zp" (2*90+112 = 292) share a chain and a length; "aE" (263)
  // and its extension "aEZ" (2*263+90 = 616 = 263 mod 353) share a chain.
  NAME_POINTER ab = Lookup("ab", 0);
  NAME_POINTER zp = Lookup("Zp", 0);
  EXPECT_NE(ab, zp);
  EXPECT_EQ(HASH[292], zp);
  EXPECT_EQ(LINK[zp], ab);
  EXPECT_EQ(Lookup("ab", 0), ab);
  EXPECT_EQ(Lookup("Zp", 0), zp);

  NAME_POINTER longer = Lookup("aEZ", 0);
  NAME_POINTER shorter = Lookup("aE", 0);
  EXPECT_NE(longer, shorter);
  EXPECT_EQ(HASH[263], shorter);
  EXPECT_EQ(LINK[shorter], longer);
  EXPECT_EQ(Lookup("aEZ", 0), longer);
  EXPECT_EQ(Lookup("aE", 0), shorter);
  EXPECT_EQ(NAME_PTR, 5);
}

TEST_F(NameTableTest, RepeatedLookupCreatesNothing) {
  NAME_POINTER p = Lookup("count", 0);
  EXPECT_EQ(p, 1);
  int name_ptr = NAME_PTR, b0 = BYTE_PTR[0], b1 = BYTE_PTR[1];
  EXPECT_EQ(Lookup("count", 0), p);
  EXPECT_EQ(NAME_PTR, name_ptr);
  EXPECT_EQ(BYTE_PTR[0], b0);
  EXPECT_EQ(BYTE_PTR[1], b1);
}

TEST_F(NameTableTest, NamesAlternateBetweenTheBanks) {
  // Name 1 in bank 1, name 2 in bank 0, name 3 in bank 1 after name 1.
  NAME_POINTER one = Lookup("abc", 0);
  NAME_POINTER two = Lookup("wxyz", 0);
  NAME_POINTER three = Lookup("de", 0);
  ASSERT_EQ(one, 1);
  ASSERT_EQ(two, 2);
  ASSERT_EQ(three, 3);
  EXPECT_EQ(BYTE_START[1], 0);
  EXPECT_EQ(BYTE_START[2], 0);
  EXPECT_EQ(BYTE_START[3], 3);
  EXPECT_EQ(BYTE_START[4], 4);
  EXPECT_EQ(BYTE_START[5], 5);
  EXPECT_EQ(BYTE_PTR[0], 4);
  EXPECT_EQ(BYTE_PTR[1], 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(BYTE_MEM[1]), 5), "abcde");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(BYTE_MEM[0]), 4), "wxyz");
  EXPECT_EQ(Text(1), "abc");
  EXPECT_EQ(Text(2), "wxyz");
  EXPECT_EQ(Text(3), "de");
  EXPECT_EQ(ILK[three], ILK_NORMAL);
  EXPECT_EQ(XREF[three], 0);
}

TEST_F(NameTableTest, EmptyTextMakesANameOfLengthZero) {
  NAME_POINTER p = Lookup("", 0);
  EXPECT_EQ(p, 1);
  EXPECT_EQ(NAME_LENGTH(p), 0);
  // Hashed by the character after the empty text, here the blank.
  EXPECT_EQ(HASH[32], p);
  EXPECT_EQ(Lookup("", 0), p);
  EXPECT_EQ(NAME_PTR, 2);
}

TEST_F(NameTableTest, ClassZeroFindsReservedWordsButIndexClassesStaySeparate) {
  ENTER_RESERVED_WORDS();
  EXPECT_EQ(Lookup("begin", ILK_NORMAL), 3);
  EXPECT_EQ(Lookup("and", ILK_NORMAL), 1);
  EXPECT_EQ(NAME_PTR, 42);

  // Case is significant.
  NAME_POINTER cap = Lookup("Begin", ILK_NORMAL);
  EXPECT_EQ(cap, 42);
  EXPECT_EQ(ILK[cap], ILK_NORMAL);

  // An index entry finds only an entry of its own class, never a reserved
  // word and never an ordinary identifier.
  NAME_POINTER roman_begin = Lookup("begin", ILK_INDEX_ROMAN);
  EXPECT_EQ(roman_begin, 43);
  EXPECT_EQ(ILK[roman_begin], ILK_INDEX_ROMAN);
  NAME_POINTER plain = Lookup("total", ILK_NORMAL);
  NAME_POINTER roman = Lookup("total", ILK_INDEX_ROMAN);
  NAME_POINTER user = Lookup("total", ILK_INDEX_USER);
  NAME_POINTER tt = Lookup("total", ILK_INDEX_TYPEWRITER);
  EXPECT_EQ(plain, 44);
  EXPECT_EQ(roman, 45);
  EXPECT_EQ(user, 46);
  EXPECT_EQ(tt, 47);
  EXPECT_EQ(ILK[tt], ILK_INDEX_TYPEWRITER);
  EXPECT_EQ(Lookup("total", ILK_INDEX_USER), user);
  EXPECT_EQ(Lookup("total", ILK_NORMAL), plain);

  // An ordinary lookup does not find an index entry of the same spelling.
  NAME_POINTER entry = Lookup("only", ILK_INDEX_USER);
  NAME_POINTER ident = Lookup("only", ILK_NORMAL);
  EXPECT_NE(entry, ident);
  EXPECT_EQ(ILK[ident], ILK_NORMAL);
}

TEST_F(NameTableTest, ReservedWordsAreNamesOneToFortyOneInTableOrder) {
  struct Word {
    const char* text;
    int ilk;
  };
  const Word words[] = {
      {"and", 28},      {"array", 4},      {"begin", 5},     {"case", 6},
      {"const", 7},     {"div", 8},        {"do", 9},        {"downto", 20},
      {"else", 10},     {"end", 11},       {"file", 4},      {"for", 12},
      {"function", 17}, {"goto", 13},      {"if", 14},       {"in", 30},
      {"label", 7},     {"mod", 8},        {"nil", 16},      {"not", 29},
      {"of", 9},        {"or", 55},        {"packed", 13},   {"procedure", 17},
      {"program", 17},  {"record", 18},    {"repeat", 19},   {"set", 4},
      {"then", 9},      {"to", 20},        {"type", 7},      {"until", 21},
      {"var", 22},      {"while", 12},     {"with", 12},     {"xclause", 23},
      {"asm", 5},       {"unit", 17},      {"uses", 7},      {"interface", 17},
      {"implementation", 17},
  };
  ENTER_RESERVED_WORDS();
  EXPECT_EQ(NAME_PTR, 42);
  int n = 1;
  for (const Word& w : words) {
    EXPECT_EQ(Text(n), w.text) << "name " << n;
    EXPECT_EQ(ILK[n], w.ilk) << w.text;
    EXPECT_EQ(XREF[n], 0) << w.text;
    EXPECT_EQ(Lookup(w.text, ILK_NORMAL), n) << w.text;
    ++n;
  }
  EXPECT_EQ(NAME_PTR, 42);
}

TEST_F(NameTableTest, PrintIdWritesTheNameOrImpossible) {
  // Bytes of code page 866 pass unchanged; a control character in a name is
  // shown as a blank.
  NAME_POINTER cyr = Lookup("\x80\xA1\xF1", 0);
  NAME_POINTER ctl = Lookup("a\x7F" "b", 0);
  EXPECT_EQ(Printed(cyr), "\x80\xA1\xF1");
  EXPECT_EQ(Printed(ctl), "a b");
  EXPECT_EQ(Printed(NAME_PTR), utf8_to_cp866("НЕВОЗМОЖНО"));
  EXPECT_EQ(Printed(NAME_PTR + 7), utf8_to_cp866("НЕВОЗМОЖНО"));
  EXPECT_EQ(Printed(0), "");
}

}  // namespace
