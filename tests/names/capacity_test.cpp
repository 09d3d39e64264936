// Running out of the name table: the byte banks and the name count, for
// identifiers and module names alike, with the byte test made first.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "driver/driver.h"
#include "support/fresh_state.h"
#include "input/input.h"
#include "names/names.h"
#include "phases/phases.h"
#include "support/cp866.h"

namespace {

class NameCapacityTest : public testing::Test {
 protected:
  void SetUp() override {
    START_FROM_SCRATCH(false);
    CHANGING = false;
    LINE = 7;
    console_ = testing::TempDir() + std::to_string(getpid()) + "_name_capacity_console.txt";
  }

  static NAME_POINTER Lookup(std::string_view text) {
    BUFFER[0] = ' ';
    for (size_t i = 0; i < text.size(); ++i) BUFFER[1 + i] = static_cast<ASCII_CODE>(text[i]);
    ID_FIRST = 1;
    ID_LOC = 1 + static_cast<int>(text.size());
    BUFFER[ID_LOC] = ' ';
    return ID_LOOKUP(ILK_NORMAL);
  }

  static NAME_POINTER ModLookup(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) MOD_TEXT[1 + i] = static_cast<ASCII_CODE>(text[i]);
    return MOD_LOOKUP(static_cast<int>(text.size()));
  }

  // Names 1..4998 of 18 characters each: 2499 per bank, 44982 bytes each,
  // NAME_PTR 4999.
  static void FillNames() {
    char text[32];
    for (int i = 1; i <= 4998; ++i) {
      std::snprintf(text, sizeof text, "name%014d", i);
      ASSERT_EQ(Lookup(text), i);
    }
    ASSERT_EQ(NAME_PTR, 4999);
    ASSERT_EQ(BYTE_PTR[0], 44982);
    ASSERT_EQ(BYTE_PTR[1], 44982);
  }

  // The location shown by the fatal report: an empty line, nothing scanned.
  static void EmptyLine() {
    BUFFER[0] = ' ';
    LIMIT = 0;
    LOC = 0;
  }

  // The console of a run ended by a fatal report, in a death-test child:
  // standard output goes to a file that the parent reads afterwards.
  void RedirectConsole() const {
    int fd = open(console_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    close(fd);
  }

  std::string Console() const {
    std::ifstream in(console_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The console must begin with the fatal report (an empty input line at
  // line 7 as its location) and the first line of statistics, and end with
  // the fatal verdict.
  void ExpectFatal(const char* word, const std::string& statistics) const {
    std::string out = Console();
    std::string head = utf8_to_cp866(std::string("\n! Простите, вместимость ") + word +
                                     " превышена. (Строка.7)\n\n \n"
                                     "Статистика использования памяти: " + statistics + "\n");
    std::string tail = utf8_to_cp866("\n(Это была фатальная ошибка, мой друг.)\n");
    EXPECT_EQ(cp866_to_display(out.substr(0, head.size())), cp866_to_display(head));
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(cp866_to_display(out.substr(out.size() - tail.size())), cp866_to_display(tail));
  }

  std::string console_;
};

TEST_F(NameCapacityTest, BanksFillExactlyAndTheNextByteIsFatal) {
  // 180 names of 500 characters: 90 in each bank, both exactly full.
  for (int i = 1; i <= 180; ++i) {
    std::string text = std::to_string(1000000 + i) + std::string(493, 'x');
    ASSERT_EQ(Lookup(text), i);
  }
  EXPECT_EQ(BYTE_PTR[0], 45000);
  EXPECT_EQ(BYTE_PTR[1], 45000);
  // An empty name still fits into a full bank (bank 1, name 181).
  EXPECT_EQ(Lookup(""), 181);
  EmptyLine();
  CONSOLE_FLUSH();
  EXPECT_EXIT(
      {
        RedirectConsole();
        Lookup("q");  // name 182, bank 0: 45001 bytes
      },
      testing::ExitedWithCode(3), "");
  ExpectFatal("памяти байтов", "182 имён, 0 перекрёстных ссылок, 45000+45000 байтов;");
}

TEST_F(NameCapacityTest, NameCountEndsAtName4998AndTheByteTestComesFirst) {
  FillNames();
  EmptyLine();
  CONSOLE_FLUSH();
  // 18 more bytes fit into bank 1, but name 4999 cannot be given.
  EXPECT_EXIT(
      {
        RedirectConsole();
        Lookup("another-18-chars-x");
      },
      testing::ExitedWithCode(3), "");
  ExpectFatal("имён", "4999 имён, 0 перекрёстных ссылок, 44982+44982 байтов;");

  // 19 bytes overflow bank 1 as well: the bytes are reported.
  EXPECT_EXIT(
      {
        RedirectConsole();
        Lookup("another-19-chars-xy");
      },
      testing::ExitedWithCode(3), "");
  ExpectFatal("памяти байтов", "4999 имён, 0 перекрёстных ссылок, 44982+44982 байтов;");

  // A name that exists is still found.
  EXPECT_EQ(Lookup("name00000000004998"), 4998);
}

TEST_F(NameCapacityTest, ModuleNamesMeetTheSameLimitsInTheSameOrder) {
  FillNames();
  EmptyLine();
  CONSOLE_FLUSH();
  EXPECT_EXIT(
      {
        RedirectConsole();
        ModLookup("Module name of 19 c");
      },
      testing::ExitedWithCode(3), "");
  ExpectFatal("памяти байтов", "4999 имён, 0 перекрёстных ссылок, 44982+44982 байтов;");

  EXPECT_EXIT(
      {
        RedirectConsole();
        ModLookup("Module name of 18c");
      },
      testing::ExitedWithCode(3), "");
  ExpectFatal("имён", "4999 имён, 0 перекрёстных ссылок, 44982+44982 байтов;");
}

}  // namespace
