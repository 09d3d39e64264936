// Cross-reference lists: the order of entries, the duplicate rules for
// identifiers, the definition-first order for module names, and the end of
// the entry store.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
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

// Added to the module number in NUM_FIELD, so a definition in module 5 is stored as 10245 and a
// use there as plain 5.
constexpr int D = 10240;  // the definition mark

class XrefTest : public testing::Test {
 protected:
  void SetUp() override {
    START_FROM_SCRATCH(true);
    MODULE_COUNT = 0;
  }

  static NAME_POINTER Lookup(std::string_view text, int t) { return LOOKUP_TEXT(text, t); }

  static NAME_POINTER Module(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) MOD_TEXT[1 + i] = static_cast<ASCII_CODE>(text[i]);
    return MOD_LOOKUP(static_cast<int>(text.size()));
  }

  // Follows the links from XREF[p] until entry 0, which ends a list. The bound of 100 keeps a list
  // that loops on itself from hanging the test.
  static std::vector<int> List(int p) {
    std::vector<int> out;
    for (int q = XREF[p]; q != 0 && out.size() < 100; q = XMEM[q].XLINK_FIELD)
      out.push_back(XMEM[q].NUM_FIELD);
    return out;
  }

  // One occurrence: module m, a definition when def.
  struct Occ {
    int module;
    bool def;
  };
  // The switch is set anew before each call because NEW_XREF uses it up: it must be back at 0
  // afterwards, so a definition mark covers one occurrence only.
  static void Record(int p, const std::vector<Occ>& occurrences) {
    for (Occ o : occurrences) {
      MODULE_COUNT = o.module;
      XREF_SWITCH = o.def ? D : 0;
      NEW_XREF(p);
      EXPECT_EQ(XREF_SWITCH, 0);
    }
  }
  static void RecordModule(int p, const std::vector<Occ>& occurrences) {
    for (Occ o : occurrences) {
      MODULE_COUNT = o.module;
      MOD_XREF_SWITCH = o.def ? D : 0;
      NEW_MOD_XREF(p);
      EXPECT_EQ(MOD_XREF_SWITCH, 0);
    }
  }
};

TEST_F(XrefTest, IdentifierListsNewestFirstWithOneEntryPerModule) {
  struct Case {
    const char* what;
    const char* name;
    int ilk;
    std::vector<Occ> occurrences;
    std::vector<int> list;
  };
  // A definition absorbs a use in the same module, in either order. In the fifth case entry 7
  // becomes 10247 in place, giving {10247, 5} with two entries in the store.
  const Case cases[] = {
      {"three uses in 5, one in 7", "xy", 0, {{5, 0}, {5, 0}, {5, 0}, {7, 0}}, {7, 5}},
      {"use then definition in 5", "xy", 0, {{5, 0}, {5, 1}}, {5 + D}},
      {"definition then use in 5", "xy", 0, {{5, 1}, {5, 0}}, {5 + D}},
      {"two definitions in 5", "xy", 0, {{5, 1}, {5, 1}}, {5 + D}},
      {"use in 5, use and definition in 7", "xy", 0, {{5, 0}, {7, 0}, {7, 1}}, {7 + D, 5}},
      {"definition in 5, uses in 7 and 9", "xy", 0, {{5, 1}, {7, 0}, {9, 0}, {9, 0}}, {9, 7, 5 + D}},
      {"one letter: uses not recorded", "x", 0, {{2, 0}, {3, 1}, {3, 0}, {4, 0}}, {3 + D}},
      {"reserved word: uses not recorded", "begin", 0, {{2, 0}, {3, 1}, {4, 0}}, {3 + D}},
      {"index entry", "Entry", 1, {{1, 0}, {2, 0}, {2, 1}}, {2 + D, 1}},
      {"one-character index entry", "q", 3, {{1, 0}, {2, 1}, {2, 0}}, {2 + D}},
  };
  for (const Case& c : cases) {
    INIT_TABLES();
    // Without the reserved words, "begin" would be entered as an ordinary identifier and its uses
    // would be recorded.
    ENTER_RESERVED_WORDS();
    NAME_POINTER p = Lookup(c.name, c.ilk);
    Record(p, c.occurrences);
    EXPECT_EQ(List(p), c.list) << c.what;
    // INIT_TABLES restarts the store for each case, so this equality shows that no entry was
    // allocated and then left off the list.
    EXPECT_EQ(XREF_PTR, static_cast<int>(c.list.size())) << c.what;
  }
}

// The calls take entries 1, 2 and 3 in turn. Entry 3 therefore links back to entry 1, skipping
// entry 2, which belongs to the other name.
TEST_F(XrefTest, ListsOfDifferentNamesShareTheStoreInOrder) {
  NAME_POINTER a = Lookup("alpha", 0);
  NAME_POINTER b = Lookup("beta", 0);
  Record(a, {{1, 0}});
  Record(b, {{1, 1}});
  Record(a, {{2, 0}});
  EXPECT_EQ(XREF_PTR, 3);
  EXPECT_EQ(XREF[a], 3);
  EXPECT_EQ(XREF[b], 2);
  EXPECT_EQ(XMEM[3].XLINK_FIELD, 1);
  EXPECT_EQ(XMEM[1].XLINK_FIELD, 0);
  EXPECT_EQ(XMEM[0].NUM_FIELD, 0);
}

TEST_F(XrefTest, ModuleNamesListDefinitionsFirstAndEveryUse) {
  struct Case {
    const char* what;
    std::vector<Occ> occurrences;
    std::vector<int> list;
  };
  // Uses go behind the definitions but ahead of older uses. In the first case the list grows from
  // 3+D to 3+D, 4, then 3+D, 8+D, 4, and finally 3+D, 8+D, 9, 4.
  const Case cases[] = {
      {"defined in 3 and 8, used in 4 and 9", {{3, 1}, {4, 0}, {8, 1}, {9, 0}}, {3 + D, 8 + D, 9, 4}},
      {"third definition goes right after the first",
       {{3, 1}, {4, 0}, {8, 1}, {9, 0}, {12, 1}},
       {3 + D, 12 + D, 8 + D, 9, 4}},
      {"used twice in one module", {{4, 0}, {4, 0}}, {4, 4}},
      {"defined twice in one module", {{4, 1}, {4, 1}}, {4 + D, 4 + D}},
      {"used before its definition", {{2, 0}, {5, 1}, {6, 0}}, {5 + D, 6, 2}},
      {"uses only", {{1, 0}, {2, 0}, {3, 0}}, {3, 2, 1}},
  };
  for (const Case& c : cases) {
    INIT_TABLES();
    NAME_POINTER p = Module("Read input");
    RecordModule(p, c.occurrences);
    EXPECT_EQ(List(p), c.list) << c.what;
  }
}

// MOD_LOOKUP returns 0 on failure, and that result can be passed on unchecked: name 0 keeps a list
// by the same rules, the definition going in front of the earlier use.
TEST_F(XrefTest, FailedModuleLookupsCollectOnNameZero) {
  RecordModule(0, {{2, 0}, {3, 1}});
  EXPECT_EQ(List(0), (std::vector<int>{3 + D, 2}));
}

TEST_F(XrefTest, The30000thEntryIsRecordedAndTheNextIsFatal) {
  NAME_POINTER p = Module("Store");
  NAME_POINTER id = Lookup("xy", 0);
  MODULE_COUNT = 1;
  // Module names fill the store because they get an entry for every use, even in one module; an
  // identifier would stop at one.
  for (int i = 1; i < MAX_REFS; ++i) NEW_MOD_XREF(p);
  ASSERT_EQ(XREF_PTR, 29999);
  // The last entry goes to an identifier.
  MODULE_COUNT = 2;
  NEW_XREF(id);
  EXPECT_EQ(XREF_PTR, 30000);
  EXPECT_EQ(XREF[id], 30000);
  EXPECT_EQ(XMEM[30000].NUM_FIELD, 2);
  EXPECT_EQ(XMEM[30000].XLINK_FIELD, 0);
  // Repeating a recorded occurrence needs no entry.
  NEW_XREF(id);
  XREF_SWITCH = D;
  NEW_XREF(id);  // a definition after a use in the same module: in place
  EXPECT_EQ(XMEM[30000].NUM_FIELD, 2 + D);
  EXPECT_EQ(XREF_PTR, 30000);

  const std::string console = testing::TempDir() + std::to_string(getpid()) + "_xref_capacity_console.txt";
  CHANGING = false;
  LINE = 12;
  BUFFER[0] = ' ';
  LIMIT = 0;
  LOC = 0;
  // Output still buffered here would be inherited by the child process and could land in the file
  // ahead of the report.
  CONSOLE_FLUSH();
  // EXPECT_EXIT matches only standard error, so the child sends standard output to a file for the
  // parent to read. Truncation keeps the first run's text out of the second check.
  auto redirect = [&] {
    int fd = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    close(fd);
  };
  auto read = [&] {
    std::ifstream in(console, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  const std::string head = utf8_to_cp866(
      "\n! Простите, вместимость перекрёстных ссылок превышена. (Строка.12)\n\n \n"
      "Статистика использования памяти: 44 имён, 30000 перекрёстных ссылок, ");
  const std::string tail = utf8_to_cp866("\n(Это была фатальная ошибка, мой друг.)\n");

  // The newest entry of id is for module 2, so only another module number makes NEW_XREF ask for a
  // new entry.
  MODULE_COUNT = 3;
  EXPECT_EXIT(
      {
        redirect();
        NEW_XREF(id);
      },
      testing::ExitedWithCode(3), "");
  std::string out = read();
  EXPECT_EQ(cp866_to_display(out.substr(0, head.size())), cp866_to_display(head));
  // Guards the subtraction below, which would wrap around if the output were shorter than the
  // tail.
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(cp866_to_display(out.substr(out.size() - tail.size())), cp866_to_display(tail));

  // The first failure happened in a child process, so the store here is still exactly full and the
  // module-name routine meets the same limit.
  EXPECT_EXIT(
      {
        redirect();
        NEW_MOD_XREF(p);
      },
      testing::ExitedWithCode(3), "");
  out = read();
  EXPECT_EQ(cp866_to_display(out.substr(0, head.size())), cp866_to_display(head));
}

}  // namespace
