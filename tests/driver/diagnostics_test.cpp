// Error reports with their location display, the severity record, the fatal
// capacity report and the one exit path with statistics and verdict.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/unit_helpers.h"
#include "input/input.h"
#include "names/names.h"
#include "output/output.h"
#include "phases/phases.h"
#include "translate/translate.h"

namespace {

using unit_helpers::capture_console;
using unit_helpers::console_of_exit;
using unit_helpers::cp866;

class DiagnosticsTest : public testing::Test {
 protected:
  void SetUp() override { unit_helpers::reset_program_state(); }

  static void set_line(const std::vector<unsigned char>& bytes, int limit) {
    for (size_t i = 0; i < bytes.size(); ++i) BUFFER[i] = bytes[i];
    LIMIT = limit;
  }
  static void set_line(const std::string& text) {
    std::memcpy(BUFFER, text.data(), text.size());
    LIMIT = static_cast<int>(text.size());
    BUFFER[LIMIT] = ' ';
  }
  static void set_counters() {
    NAME_PTR = 42;
    XREF_PTR = 7;
    BYTE_PTR[0] = 88;
    BYTE_PTR[1] = 98;
    MAX_SCR_PTR = 3;
    MAX_TXT_PTR = 4;
    MAX_TOK_PTR = 5;
    MAX_STACK_PTR = 6;
    MAX_SORT_PTR = 2;
  }
  static std::string statistics() {
    return cp866(
        "\nСтатистика использования памяти: 42 имён, 7 перекрёстных ссылок, 88+98 байтов;\n"
        "потребовалось для разбора 3 кусочков, 4 текстов, 5 лексем, 6 уровней;\n"
        "потребовалось для сортировки 2 уровней.");
  }
};

struct LocationCase {
  const char* what;
  std::string line;  // BUFFER[0..LIMIT-1]; BUFFER[LIMIT] is a blank
  int loc;
  bool changing;
  int line_number;
  const char* shown;  // expected console text, UTF-8
};

// The header names the file and line; the scanned part of the line comes
// first, then the rest indented to where scanning stopped, then one blank.
TEST_F(DiagnosticsTest, ErrorShowsFileLineAndTheLineSplitAtLoc) {
  const std::vector<LocationCase> cases = {
      {"source line, split inside", "abcdef", 3, false, 127, ". (Строка.127)\nabc\n   def "},
      {"change-file line", "abcdef", 3, true, 4, ". (файл имзенений Строка.4)\nabc\n   def "},
      {"LOC past LIMIT: all on the first line", "abcdef", 10, false, 5, ". (Строка.5)\nabcdef\n       "},
      {"LOC at LIMIT", "abcdef", 6, false, 5, ". (Строка.5)\nabcdef\n       "},
      {"LOC at 0: nothing scanned", "abcdef", 0, false, 1, ". (Строка.1)\n\nabcdef "},
      {"empty line", "", 0, true, 12, ". (файл имзенений Строка.12)\n\n "},
      {"Cyrillic passes unchanged", "ЖЁя", 1, false, 2, ". (Строка.2)\nЖ\n Ёя "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HISTORY = HIST_CLEAN;
    set_line(cp866(c.line));
    LOC = c.loc;
    CHANGING = c.changing;
    LINE = c.line_number;
    EXPECT_EQ(capture_console([] { ERROR(); }), cp866(c.shown));
    EXPECT_EQ(HISTORY, HIST_ERROR);
  }
}

// A "|" standing at LIMIT (put there while Pascal inside a module name is
// typeset) is shown; any other character at LIMIT is not.
TEST_F(DiagnosticsTest, ErrorShowsAVerticalBarAtLimit) {
  set_line({'x', ':', '=', '1', '|'}, 4);
  LOC = 2;
  LINE = 3;
  EXPECT_EQ(capture_console([] { ERROR(); }), ". (" + cp866("Строка") + ".3)\nx:\n  =1| ");
  set_line({'x', ':', '=', '1', ';'}, 4);
  EXPECT_EQ(capture_console([] { ERROR(); }), ". (" + cp866("Строка") + ".3)\nx:\n  =1 ");
}

// Control characters (a tab) print as blanks on both display lines.
TEST_F(DiagnosticsTest, ErrorPrintsControlCharactersAsBlanks) {
  set_line({'a', 9, 'b', 9, 'c', ' '}, 5);
  LOC = 2;
  LINE = 1;
  EXPECT_EQ(capture_console([] { ERROR(); }), ". (" + cp866("Строка") + ".1)\na \n  b c ");
}

TEST_F(DiagnosticsTest, ErrorAlwaysStoresTheErrorLevel) {
  set_line("x");
  for (int before : {HIST_CLEAN, HIST_WARNING}) {
    HISTORY = before;
    capture_console([] { ERROR(); });
    EXPECT_EQ(HISTORY, HIST_ERROR) << "from " << before;
  }
}

TEST_F(DiagnosticsTest, ReportErrorIsSilentInPhaseOneAndShownOtherwise) {
  set_line("a@>b");
  LOC = 3;
  LINE = 2;
  PHASE_ONE = true;
  EXPECT_EQ(capture_console([] { REPORT_ERROR("! Лишняя @>"); }), "");
  EXPECT_EQ(HISTORY, HIST_CLEAN);

  PHASE_ONE = false;
  EXPECT_EQ(capture_console([] { REPORT_ERROR("! Лишняя @>"); }),
            cp866("\n! Лишняя @>. (Строка.2)\na@>\n   b "));
  EXPECT_EQ(HISTORY, HIST_ERROR);
}

struct VerdictCase {
  int history;
  const char* verdict;  // empty: no verdict line
};

// Statistics always; the verdict only for 0..3; the exit status is HISTORY.
TEST_F(DiagnosticsTest, JumpOutPrintsStatisticsAndTheVerdictOfHistory) {
  const std::vector<VerdictCase> cases = {
      {HIST_CLEAN, "(Ошибок не найдено.)"},
      {HIST_WARNING, "(Вы видели предупреждение выше?)"},
      {HIST_ERROR, "(Простите, но я думаю, нашёл что-то неправильное.)"},
      {HIST_FATAL, "(Это была фатальная ошибка, мой друг.)"},
      {HIST_NO_NAME, ""},
      {HIST_NO_FILE, ""},
  };
  set_counters();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.history);
    HISTORY = c.history;
    const std::string verdict = *c.verdict != '\0' ? std::string("\n").append(cp866(c.verdict)) : std::string();
    EXPECT_EQ(console_of_exit([] { JUMP_OUT(); }, c.history), statistics() + verdict + "\n");
  }
}

// The fatal report is made in every phase, with the location, and the
// document keeps only the lines finished before it.
TEST_F(DiagnosticsTest, CapacityExceededReportsLocatesAndEndsWithStatusThree) {
  unit_helpers::ScratchDir dir;
  const std::string doc = dir.file("out.pav");
  ASSERT_TRUE(PAV_OPEN(unit_helpers::make_name(doc)));
  OUT_PTR = 0;
  OUT_STR("done");
  FINISH_LINE();
  OUT_STR("pending");
  set_counters();
  set_line("abc");
  LOC = 1;
  LINE = 9;
  CHANGING = false;
  PHASE_ONE = true;
  HISTORY = HIST_WARNING;
  EXPECT_EQ(console_of_exit([] { CAPACITY_EXCEEDED("имён"); }, HIST_FATAL),
            cp866("\n! Простите, вместимость имён превышена. (Строка.9)\na\n bc ") + statistics() +
                "\n" + cp866("(Это была фатальная ошибка, мой друг.)") + "\n");
  EXPECT_EQ(dir.read("out.pav"), "done\n");
  PAV_ABANDON();
}

}  // namespace
