// The module-name tree: the five-way comparison with the places of Ё and ё,
// finding and creating full names, and abbreviations.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "driver/driver.h"
#include "support/fresh_state.h"
#include "input/input.h"
#include "names/names.h"
#include "phases/phases.h"
#include "support/cp866.h"

namespace {

class ModuleNamesTest : public testing::Test {
 protected:
  void SetUp() override {
    START_FROM_SCRATCH(true);
    CHANGING = false;
    LINE = 3;
    BUFFER[0] = ' ';
    LIMIT = 0;
    LOC = 0;
  }

  static int Put(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) MOD_TEXT[1 + i] = static_cast<ASCII_CODE>(text[i]);
    return static_cast<int>(text.size());
  }
  static NAME_POINTER Full(std::string_view text) { return MOD_LOOKUP(Put(text)); }
  static NAME_POINTER Prefix(std::string_view text) { return PREFIX_LOOKUP(Put(text)); }

  static std::string Text(int p) { return NAME_TEXT(p); }

  static void InOrder(int p, std::vector<std::string>& out) {
    if (p == 0) return;
    InOrder(LINK[p], out);
    out.push_back(Text(p));
    InOrder(ILK[p], out);
  }
  static std::vector<std::string> Sorted() {
    std::vector<std::string> out;
    InOrder(ILK[0], out);
    return out;
  }

  // Console output of f, with the report location of an empty line 3.
  template <class F>
  static std::string Console(F f) {
    return CONSOLE_OF(f);
  }
  static std::string Report(const char* message) {
    return utf8_to_cp866(std::string("\n") + message + ". (Строка.3)\n\n ");
  }
};

TEST_F(ModuleNamesTest, FirstNameIsTheRootAndLaterOnesHangBelowIt) {
  NAME_POINTER root = Full("Print the table");
  EXPECT_EQ(root, 42);
  EXPECT_EQ(ILK[0], root);
  EXPECT_EQ(LINK[root], 0);
  EXPECT_EQ(ILK[root], 0);
  EXPECT_EQ(XREF[root], 0);
  EXPECT_EQ(Text(root), "Print the table");

  NAME_POINTER before = Full("Initialize");
  NAME_POINTER after = Full("Read input");
  EXPECT_EQ(LINK[root], before);
  EXPECT_EQ(ILK[root], after);

  // Found again in full without creating anything.
  EXPECT_EQ(Full("Print the table"), root);
  EXPECT_EQ(Full("Initialize"), before);
  EXPECT_EQ(NAME_PTR, 45);
  // Module names are not in the hash chains.
  std::string init = "Initialize";
  for (size_t i = 0; i < init.size(); ++i) BUFFER[1 + i] = static_cast<ASCII_CODE>(init[i]);
  ID_FIRST = 1;
  ID_LOC = 1 + static_cast<int>(init.size());
  EXPECT_NE(ID_LOOKUP(ILK_NORMAL), before);
}

TEST_F(ModuleNamesTest, CaseIsSignificant) {
  NAME_POINTER lower = Full("read input");
  NAME_POINTER upper = Full("Read input");
  EXPECT_NE(lower, upper);
  // "R" (82) is below "r" (114).
  EXPECT_EQ(LINK[lower], upper);
}

TEST_F(ModuleNamesTest, YoSortsBetweenYeAndZhWhicheverIsMetFirst) {
  // Code page 866: Е 0x85, Ж 0x86, Я 0x9F, Ё 0xF0, е 0xA5, ж 0xA6, п 0xAF,
  // р 0xE0, я 0xEF, ё 0xF1, А 0x80. All of length two, so none is a prefix
  // of another.
  const std::vector<std::string> order = {
      "\x85\x9F",  // ЕЯ
      "\x85\xA5",  // Ее
      "\x85\xF1",  // Её
      "\x85\xA6",  // Еж
      "\xF0\x80",  // ЁА
      "\xF0\xAF",  // Ёп
      "\x86\x80",  // ЖА
      "\x9F\x80",  // ЯА
      "\xA5\xEF",  // ея
      "\xF1\x80",  // ёА
      "\xA6\x80",  // жА
      "\xE0\x80",  // рА
  };
  // Three orders of first appearance: sorted, reversed, and Ё/ё early.
  std::vector<std::vector<int>> arrivals = {
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
      {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
      {4, 9, 6, 10, 0, 8, 2, 5, 1, 7, 3, 11},
  };
  for (const std::vector<int>& arrival : arrivals) {
    INIT_TABLES();
    for (int i : arrival) EXPECT_NE(Full(order[i]), 0);
    EXPECT_EQ(Sorted(), order) << "first: " << cp866_to_utf8(order[arrival[0]]);
  }
}

TEST_F(ModuleNamesTest, PrefixAndExtensionOfAStoredNameAreIncompatible) {
  NAME_POINTER n = Full("Read input");
  std::string out = Console([] { EXPECT_EQ(Full("Read input file"), 0); });
  EXPECT_EQ(cp866_to_display(out), cp866_to_display(Report("! Имена разделов не совместимы")));
  EXPECT_EQ(HISTORY, HIST_ERROR);
  out = Console([] { EXPECT_EQ(Full("Read"), 0); });
  EXPECT_EQ(cp866_to_display(out), cp866_to_display(Report("! Имена разделов не совместимы")));
  EXPECT_EQ(NAME_PTR, n + 1);

  // Silent in phase one, with the same result.
  HISTORY = HIST_CLEAN;
  PHASE_ONE = true;
  out = Console([] {
    EXPECT_EQ(Full("Read input file"), 0);
    EXPECT_EQ(Full("Read"), 0);
  });
  EXPECT_EQ(out, "");
  EXPECT_EQ(HISTORY, HIST_CLEAN);
  EXPECT_EQ(NAME_PTR, n + 1);
}

TEST_F(ModuleNamesTest, AbbreviationsFindOneNameOrReport) {
  // Agree in the first ten characters "Print the ", differ in the eleventh.
  NAME_POINTER title = Full("Print the title");
  NAME_POINTER heading = Full("Print the heading");
  NAME_POINTER other = Full("Output");
  int names = NAME_PTR;

  struct Case {
    const char* abbreviation;
    NAME_POINTER result;
    const char* report;  // nullptr: none
  };
  const Case cases[] = {
      {"Print the t", title, nullptr},
      {"Print the h", heading, nullptr},
      {"Print the title", title, nullptr},  // equal counts as a match
      {"Out", other, nullptr},
      {"Outputs", other, nullptr},  // the stored name is a prefix of it
      // Ambiguous: the root matches, then its left child; the last wins.
      {"Print the ", heading, "! Префикс неоднозначен"},
      {"P", heading, "! Префикс неоднозначен"},
      {"Quit", 0, "! Нет подходящего имени"},
      {"Print the x", 0, "! Нет подходящего имени"},
  };
  for (const Case& c : cases) {
    HISTORY = HIST_CLEAN;
    std::string out = Console([&] { EXPECT_EQ(Prefix(c.abbreviation), c.result) << c.abbreviation; });
    if (c.report == nullptr) {
      EXPECT_EQ(out, "") << c.abbreviation;
      EXPECT_EQ(HISTORY, HIST_CLEAN) << c.abbreviation;
    } else {
      EXPECT_EQ(cp866_to_display(out), cp866_to_display(Report(c.report))) << c.abbreviation;
      EXPECT_EQ(HISTORY, HIST_ERROR) << c.abbreviation;
    }
  }
  EXPECT_EQ(NAME_PTR, names);

  PHASE_ONE = true;
  HISTORY = HIST_CLEAN;
  std::string out = Console([&] {
    EXPECT_EQ(Prefix("Quit"), 0);
    EXPECT_EQ(Prefix("Print the "), heading);
  });
  EXPECT_EQ(out, "");
  EXPECT_EQ(HISTORY, HIST_CLEAN);
}

TEST_F(ModuleNamesTest, AbbreviationSearchResumesInTheSavedRightSubtree) {
  // Root "Pb" matches "P"; its left child "A" does not; the search goes on
  // in the saved right subtree and meets the second match "Pc" there.
  Full("Pb");
  Full("A");
  NAME_POINTER pc = Full("Pc");
  std::string out = Console([&] { EXPECT_EQ(Prefix("P"), pc); });
  EXPECT_EQ(cp866_to_display(out), cp866_to_display(Report("! Префикс неоднозначен")));
}

TEST_F(ModuleNamesTest, WithAnEmptyTreeEveryAbbreviationFails) {
  std::string out = Console([] { EXPECT_EQ(Prefix("Any"), 0); });
  EXPECT_EQ(cp866_to_display(out), cp866_to_display(Report("! Нет подходящего имени")));
  EXPECT_EQ(NAME_PTR, 42);
}

}  // namespace
