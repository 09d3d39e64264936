// The merge of the source with the change file: the stream of lines with the
// line numbers of the file each line comes from, every message of the merge
// with its location, and the marking of changed modules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/unit_helpers.h"
#include "input/input.h"
#include "phases/phases.h"

namespace {

using unit_helpers::capture_console;
using unit_helpers::cp866;
using unit_helpers::make_name;

// Does the delivered line open a module ("@" then a blank or "*" after any
// leading blanks; the end of the line reads as a blank)?
bool opens_module(const std::string& line) {
  size_t k = line.find_first_not_of(' ');
  if (k == std::string::npos || line[k] != '@') return false;
  return k + 1 == line.size() || line[k + 1] == ' ' || line[k + 1] == '*';
}

class ChangeMergeTest : public testing::Test {
 protected:
  void SetUp() override { unit_helpers::reset_program_state(); }
  void TearDown() override { CLOSE_INPUT_FILES(); }

  struct Merged {
    std::vector<std::string> lines;  // "S<n> text" from the source, "C<n> text" from the change file
    std::string console;
  };

  // Reads one whole pass.  With count_modules, MODULE_COUNT follows the
  // module heads among the delivered lines, as a pass would count them.
  Merged merge(const std::string& source, const std::string* change, bool count_modules = false) {
    TQEV_FILE = make_name(dir_.write("m.qev", source));
    FCHANGE_FILE = change != nullptr;
    TCHANGE_FILE = make_name(change != nullptr ? dir_.write("m.chg", *change) : "");
    Merged m;
    m.console = capture_console([&] {
      RESET_INPUT();
      for (int guard = 0; guard < 100; ++guard) {
        GET_LINE();
        if (INPUT_HAS_ENDED) break;
        const std::string text(reinterpret_cast<const char*>(BUFFER), static_cast<size_t>(LIMIT));
        m.lines.push_back(std::string(CHANGING ? "C" : "S").append(std::to_string(LINE)).append(" ").append(text));
        if (count_modules && opens_module(text)) ++MODULE_COUNT;
      }
    });
    return m;
  }

  static std::string marks(int modules) {
    std::string s;
    for (int k = 1; k <= modules; ++k) s += CHANGED_MODULE[k] ? 'X' : '-';
    return s;
  }

  unit_helpers::ScratchDir dir_;
};

using Lines = std::vector<std::string>;

TEST_F(ChangeMergeTest, WithoutChangeFileTheStreamIsTheSource) {
  const Merged m = merge("limbo\n@ A.\n\n@ B.\n", nullptr, true);
  EXPECT_EQ(m.lines, (Lines{"S1 limbo", "S2 @ A.", "S3 ", "S4 @ B."}));
  EXPECT_EQ(m.console, "");
  EXPECT_EQ(marks(2), "--");
  EXPECT_EQ(CHANGE_LIMIT, 0);
}

// Commentary around the group and the empty lines after "@x" are passed
// over; a source line differing only by a tab and trailing blanks matches;
// the named lines are consumed and each file keeps its own line numbers.
TEST_F(ChangeMergeTest, AGroupReplacesItsNamedLines) {
  const std::string change =
      "commentary\n"   // 1
      "@x first\n"     // 2
      "\n"             // 3
      "old a\n"        // 4
      "old b\n"        // 5
      "@y\n"           // 6
      "new a\n"        // 7
      "\n"             // 8
      "new c\n"        // 9
      "@z\n"           // 10
      "more commentary\n";
  const Merged m = merge("@ One.\nkeep\nold\ta  \nold b\nafter\n", &change);
  EXPECT_EQ(m.lines, (Lines{"S1 @ One.", "S2 keep", "C7 new a", "C8 ", "C9 new c", "S5 after"}));
  EXPECT_EQ(m.console, "");
  EXPECT_EQ(CHANGE_LIMIT, 0);
}

TEST_F(ChangeMergeTest, UpperCaseMarkersWorkAndTextBetweenGroupsIsIgnored) {
  const std::string change = "@X\na\n@Y\nA\n@Z\nbetween\n@x\nc\n@y\nC\n@z\n";
  const Merged m = merge("a\nb\nc\nd\n", &change);
  EXPECT_EQ(m.lines, (Lines{"C4 A", "S2 b", "C10 C", "S4 d"}));
  EXPECT_EQ(m.console, "");
}

struct MergeCase {
  const char* what;
  std::string source;
  std::string change;
  Lines lines;
  const char* console;  // UTF-8
};

TEST_F(ChangeMergeTest, EveryMessageOfTheMergeWithItsLocation) {
  const std::vector<MergeCase> cases = {
      {"@y and @z before any @x", "a\nb\n", "@y stray\n@z\n@x\nb\n@y\nB\n@z\n",
       {"S1 a", "C6 B"},
       "\n! Где соответствующий @x?. (файл имзенений Строка.1)\n@y\n   stray "
       "\n! Где соответствующий @x?. (файл имзенений Строка.2)\n@z\n   "},
      {"change file ends after @x", "a\n", "@x\n\n",
       {"S1 a"},
       "\n! Файл изменений закончился после @x. (файл имзенений Строка.3)\n\n "},
      {"change file ends before @y: an empty line stands for the last source line read",
       "a\nb\nc\n", "@x\na\nb\n",
       {"S2 ", "S3 c"},
       "\n! Файл изменений закончился до @y. (файл имзенений Строка.4)\n\n "},
      {"@z among the named lines is matched as an ordinary line", "a\nb\nc\n", "@x\na\n@z\n@y\nA\n@z\n",
       {"C5 A", "S3 c"},
       "\n! Где соответствующий @y?. (файл имзенений Строка.3)\n@z\n   "
       "\n! Хмм... 1 предыдущих строк не соответствуют стокам QEV-файла. (файл имзенений Строка.4)\n@y\n   "},
      {"two mismatches after the first named line", "a\nb\nc\nd\n", "@x\na\nB\nC\n@y\nX\n@z\n",
       {"C6 X", "S4 d"},
       "\n! Хмм... 2 предыдущих строк не соответствуют стокам QEV-файла. (файл имзенений Строка.5)\n@y\n   "},
      {"source ends while lines are matched", "a\n", "@x\na\nb\n@y\nX\n@z\n",
       {},
       "\n! QEV файл закончился до того, как завершились изменения. (Строка.2)\n\n "},
      {"change file ends among the replacement lines", "a\nb\n", "@x\na\n@y\nA\n",
       {"C4 A", "S2 b"},
       "\n! Файл изменений закончился до @z. (файл имзенений Строка.5)\n\n "},
      {"@x and @Y among the replacement lines are delivered", "a\nb\n", "@x\na\n@y\nA\n@x\n@Y\n@z\n",
       {"C4 A", "C5 @x", "C6 @y", "S2 b"},
       "\n! Где соответствующий @z?. (файл имзенений Строка.5)\n@x\n   "
       "\n! Где соответствующий @z?. (файл имзенений Строка.6)\n@y\n   "},
      {"an empty named line after the first is compared like any other", "a\n\nb\nc\n",
       "@x\na\n\nb\n@y\nX\n@z\n",
       {"C6 X", "S4 c"},
       ""},
      {"same length and first character is not yet a match", "ab\nac\n", "@x\nac\n@y\nAC\n@z\n",
       {"S1 ab", "C4 AC"},
       ""},
      {"@s lines of the change file are not counted", "a\n", "@s dropped\n@y\n",
       {"S1 a"},
       "\n! Где соответствующий @x?. (файл имзенений Строка.1)\n@y\n   "},
      {"a group after the end of the source stays unmatched", "a\n", "@x\nzzz\n@y\nZ\n@z\n",
       {"S1 a"},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    unit_helpers::reset_program_state();
    const Merged m = merge(c.source, &c.change);
    EXPECT_EQ(m.lines, c.lines);
    EXPECT_EQ(m.console, cp866(c.console));
    EXPECT_EQ(HISTORY, *c.console != '\0' ? HIST_ERROR : HIST_CLEAN);
  }
}

// The group whose source ends early, and the group never reached, leave
// their first named line waiting for the driver's end-of-run check.
TEST_F(ChangeMergeTest, AnUnmatchedLineStaysInTheChangeBuffer) {
  const std::string change = "@x\na\nb\n@y\nX\n@z\n";
  merge("a\n", &change);
  EXPECT_EQ(CHANGE_LIMIT, 1);
  EXPECT_EQ(CHANGE_BUFFER[0], 'b');
  const std::string never = "note\n@x\nzzz\n@y\nZ\n@z\n";
  merge("a\n", &never);
  EXPECT_EQ(CHANGE_LIMIT, 3);
  EXPECT_EQ(OTHER_LINE, 3) << "the change file's count names the waiting line";
}

// Messages are made in phase two only, though phase one reads the same.
TEST_F(ChangeMergeTest, MergeMessagesAreSilentInPhaseOne) {
  const std::string change = "@y\n@x\na\nB\n@y\nX\n";
  PHASE_ONE = true;
  const Merged m = merge("a\nb\nc\n", &change);
  EXPECT_EQ(m.lines, (Lines{"C6 X", "S3 c"}));
  EXPECT_EQ(m.console, "");
  EXPECT_EQ(HISTORY, HIST_CLEAN);
}

// An over-long change-file line is reported even in phase one, with the
// change file's line number.
TEST_F(ChangeMergeTest, AnOverLongChangeLineIsReportedInPhaseOne) {
  const std::string change = "@x\na\n@y\n" + std::string(150, 'r') + "\n@z\n";
  PHASE_ONE = true;
  const Merged m = merge("a\nb\n", &change);
  EXPECT_EQ(m.console, cp866("\n! Строка входного файла слишком длиная. (файл имзенений Строка.4)\n\n") +
                           std::string(149, 'r') + " ");
  EXPECT_EQ(m.lines, (Lines{"C4 " + std::string(149, 'r'), "S2 b"}));
}

// Markers count only in the first two places: read in assembler mode, the
// "@z" line carries "@/" in front and is delivered as text, and the change
// file then ends without its "@z".
TEST_F(ChangeMergeTest, APrefixedMarkerLineIsNoMarker) {
  TQEV_FILE = make_name(dir_.write("a.qev", "a\nb\n"));
  TCHANGE_FILE = make_name(dir_.write("a.chg", "@x\na\n@y\nA\n@z\n"));
  FCHANGE_FILE = true;
  std::vector<std::string> lines;
  const std::string shown = capture_console([&] {
    RESET_INPUT();
    GET_LINE();
    lines.emplace_back(reinterpret_cast<const char*>(BUFFER), static_cast<size_t>(LIMIT));
    ASM_ALL = true;
    for (int k = 0; k < 2; ++k) {
      GET_LINE();
      lines.emplace_back(reinterpret_cast<const char*>(BUFFER), static_cast<size_t>(LIMIT));
    }
  });
  EXPECT_EQ(lines, (Lines{"A", "@/@z", "@/b"}));
  EXPECT_EQ(shown, cp866("\n! Файл изменений закончился до @z. (файл имзенений Строка.6)\n\n "));
}

struct MarkCase {
  const char* what;
  std::string change;
  const char* marks;  // modules 1..3 as marked by the merge itself
};

// The source has a limbo line and modules A, B, C. Only the marks made by
// the merge are looked at: a module that begins inside replacement text is
// marked by the pass that counts it, not here.
TEST_F(ChangeMergeTest, ChangedModulesAreMarked) {
  const std::string source = "limbo\n@ A.\na text\n@ B.\nb text\n@ C.\n";
  const std::vector<MarkCase> cases = {
      {"a line inside module 1", "@x\na text\n@y\nA text\n@z\n", "X--"},
      {"a line inside module 2", "@x\nb text\n@y\nB text\n@z\n", "-X-"},
      {"module head replaced by a module head: no mark yet", "@x\n@ B.\n@y\n@ B2.\n@z\n", "---"},
      {"module head replaced by text: the text continues module 1", "@x\n@ B.\n@y\nmore for A\n@z\n", "X--"},
      {"empty replacement lines keep the mark waiting", "@x\n@ B.\n@y\n\n\n@ B2.\n@z\n", "---"},
      {"a starred head with leading blanks is a module head", "@x\n@ B.\n@y\n  @* B2.\n@z\n", "---"},
      {"@z-only group deletes the head and marks module 1", "@x\n@ B.\n@y\n@z\n", "X--"},
      {"the change file ends after @y: taken as @z, marks module 1", "@x\n@ B.\n@y\n", "X--"},
      {"head and text replaced together", "@x\n@ B.\nb text\n@y\n@ B.\nnew b\n@z\n", "---"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    unit_helpers::reset_program_state();
    merge(source, &c.change, true);
    EXPECT_EQ(marks(3), std::string(c.marks));
    EXPECT_FALSE(CHANGE_PENDING);
  }
}

// While the mark waits, an empty replacement line is delivered with the
// mark still pending; a group inside an already marked module sets nothing
// pending.
TEST_F(ChangeMergeTest, ChangePendingWaitsForTheFirstNonEmptyReplacementLine) {
  const std::string source = "@ A.\na\n@ B.\n";
  const std::string change = "@x\n@ B.\n@y\n\n@ B2.\n@z\n";
  TQEV_FILE = make_name(dir_.write("p.qev", source));
  TCHANGE_FILE = make_name(dir_.write("p.chg", change));
  FCHANGE_FILE = true;
  RESET_INPUT();
  GET_LINE();  // "@ A."
  MODULE_COUNT = 1;
  GET_LINE();  // "a"
  EXPECT_FALSE(CHANGE_PENDING);
  GET_LINE();  // matches "@ B.", delivers the empty replacement line
  EXPECT_TRUE(CHANGING);
  EXPECT_EQ(LIMIT, 0);
  EXPECT_TRUE(CHANGE_PENDING);
  GET_LINE();  // "@ B2." opens a module: nothing to mark
  EXPECT_FALSE(CHANGE_PENDING);
  EXPECT_FALSE(CHANGED_MODULE[1]);

  const std::string two = "@x\na\n@y\nA\n@z\n@x\n@ B.\n@y\n\n@ B2.\n@z\n";
  TCHANGE_FILE = make_name(dir_.write("p.chg", two));
  RESET_INPUT();
  MODULE_COUNT = 0;
  GET_LINE();  // "@ A."
  MODULE_COUNT = 1;
  GET_LINE();  // "A" in place of "a": module 1 marked
  EXPECT_TRUE(CHANGED_MODULE[1]);
  GET_LINE();  // matches "@ B." inside a marked module
  EXPECT_EQ(LIMIT, 0);
  EXPECT_FALSE(CHANGE_PENDING);
}

}  // namespace
