// The character tables between files and program, and the code-page
// conversion of file names between the console (866) and the file system
// (1251).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/unit_helpers.h"

namespace {

using unit_helpers::make_name;
using unit_helpers::name_of;

class CharTablesTest : public testing::Test {
 protected:
  void SetUp() override { unit_helpers::reset_program_state(); }
};

// Control characters (0..31 and 127) become blanks both ways; every other
// byte, Cyrillic included, stands for itself.
TEST_F(CharTablesTest, ControlCharactersBecomeBlanksEverythingElseIsIdentity) {
  for (int c = 0; c < 256; ++c) {
    const bool control = c < 32 || c == 127;
    const int expected = control ? ' ' : c;
    EXPECT_EQ(XCHR[c], expected) << "XCHR[" << c << "]";
    EXPECT_EQ(XORD[c], expected) << "XORD[" << c << "]";
  }
}

struct Conversion {
  const char* what;
  std::string cp866;
  std::string cp1251;
};

// Every Russian letter, both ways, at the ends of each range.
const std::vector<Conversion>& letter_cases() {
  static const std::vector<Conversion> cases = {
      {"capital A (first capital)", "\x80", "\xC0"},
      {"capital P (end of first block)", "\x8F", "\xCF"},
      {"capital R", "\x90", "\xD0"},
      {"capital YA (last capital)", "\x9F", "\xDF"},
      {"small a", "\xA0", "\xE0"},
      {"small p (last of the first small block)", "\xAF", "\xEF"},
      {"small r (first of the second small block)", "\xE0", "\xF0"},
      {"small ya", "\xEF", "\xFF"},
      {"capital YO", "\xF0", "\xA8"},
      {"small yo", "\xF1", "\xB8"},
      {"capital YO, small zh", "\xF0\xA6", "\xA8\xE6"},
      {"a word with a dot", "\x8F\xE0\xAE\xA3.qev", "\xCF\xF0\xEE\xE3.qev"},
  };
  return cases;
}

TEST_F(CharTablesTest, TranswinAndTransdosConvertEveryLetterBothWays) {
  for (const auto& c : letter_cases()) {
    FILE_NAME n = make_name(c.cp866);
    TRANSWIN(n);
    EXPECT_EQ(name_of(n), c.cp1251) << c.what;
    FILE_NAME back = make_name(c.cp1251);
    FILE_NAME out = TRANSDOS(back);
    EXPECT_EQ(name_of(out), c.cp866) << c.what;
    EXPECT_EQ(name_of(back), c.cp1251) << c.what << ": TRANSDOS must leave its argument alone";
  }
}

// All 66 letters make the round trip; everything else keeps its value in
// both directions (ASCII, the pseudographics of 866, the other 1251 symbols).
TEST_F(CharTablesTest, OnlyTheSixtySixLettersAreConverted) {
  int letters = 0;
  for (int b = 0; b < 256; ++b) {
    const bool letter866 = (b >= 0x80 && b <= 0xAF) || (b >= 0xE0 && b <= 0xF1);
    FILE_NAME n = make_name(std::string(1, static_cast<char>(b)));
    TRANSWIN(n);
    if (letter866) {
      ++letters;
      EXPECT_EQ(name_of(TRANSDOS(n)), std::string(1, static_cast<char>(b))) << "round trip of " << b;
    } else {
      EXPECT_EQ(static_cast<unsigned char>(n.TEXT[0]), b) << "TRANSWIN changed byte " << b;
    }
    const bool letter1251 = b >= 0xC0 || b == 0xA8 || b == 0xB8;
    if (!letter1251) {
      FILE_NAME d = TRANSDOS(make_name(std::string(1, static_cast<char>(b))));
      EXPECT_EQ(static_cast<unsigned char>(d.TEXT[0]), b) << "TRANSDOS changed byte " << b;
    }
  }
  EXPECT_EQ(letters, 66);
}

TEST_F(CharTablesTest, AsciiPathsAndTheEmptyNameStayUnchanged) {
  FILE_NAME n = make_name("dir\\Sub.01/a_b.CHG");
  TRANSWIN(n);
  EXPECT_EQ(name_of(n), "dir\\Sub.01/a_b.CHG");
  FILE_NAME e = make_name("");
  TRANSWIN(e);
  EXPECT_EQ(e.LEN, 0);
  EXPECT_EQ(TRANSDOS(e).LEN, 0);
}

}  // namespace
