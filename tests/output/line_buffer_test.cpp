// The document's line buffer: lines of at most 80 characters, broken at the
// rightmost blank or before the rightmost control sequence, comments carried
// over, forced breaks with their warning, and the writing of module numbers
// and names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/unit_helpers.h"
#include "input/input.h"
#include "names/names.h"
#include "output/output.h"

namespace {

using unit_helpers::capture_console;
using unit_helpers::cp866;
using unit_helpers::make_name;

class OutputBufferTest : public testing::Test {
 protected:
  void SetUp() override {
    unit_helpers::reset_program_state();
    ASSERT_TRUE(PAV_OPEN(make_name(dir_.file("doc.pav"))));
    OUT_PTR = 0;  // an empty line, position 0 still holding its "\"
  }
  void TearDown() override { PAV_ABANDON(); }

  // Closes the document and returns everything written to it.
  std::string document() {
    PAV_CLOSE();
    return dir_.read("doc.pav");
  }

  // Writes the text and then ends the line; returns the console output.
  static std::string write_line(const std::string& text) {
    return capture_console([&] {
      OUT_STR(text.c_str());
      FINISH_LINE();
    });
  }

  unit_helpers::ScratchDir dir_;
};

struct BreakCase {
  const char* what;
  std::string text;  // more than 80 characters written in one line
  std::string document;
};

// Each text fills the buffer (80 characters) and one more character makes
// it break; the text of the last line is what remains, ended by FINISH_LINE.
TEST_F(OutputBufferTest, FullLinesBreakAtTheRightmostBlankOrControlSequence) {
  const std::string w70(70, 'w');
  const std::vector<BreakCase> cases = {
      {"at the last blank, trailing blanks dropped", w70 + "abc  defghi", w70 + "abc\ndefghi\n"},
      {"before a backslash: the line ends with %", std::string(74, 'w') + "x\\foooo!",
       std::string(74, 'w') + "x%\n\\foooo!\n"},
      {"a \\\\ pair is never split", w70 + "a\\\\bcdefghi", w70 + "a%\n\\\\bcdefghi\n"},
      {"a blank to the right of a backslash wins", std::string(60, 'w') + "\\foo" + std::string(10, 'v') +
                                                       " " + "stuvw!",
       std::string(60, 'w') + "\\foo" + std::string(10, 'v') + "\nstuvw!\n"},
      {"a comment carries its % to the next line", "ab %" + std::string(70, 'c') + " defghi",
       "ab %" + std::string(70, 'c') + "\n%defghi\n"},
      {"an escaped \\% is no comment", "ab \\%" + std::string(69, 'c') + " defghi",
       "ab \\%" + std::string(69, 'c') + "\ndefghi\n"},
      {"a comment at position 1 is carried too", "%" + std::string(73, 'c') + " defghi",
       "%" + std::string(73, 'c') + "\n%defghi\n"},
      {"a comment broken before a control sequence", "%" + std::string(73, 'c') + "\\defghi",
       "%" + std::string(73, 'c') + "%\n%\\defghi\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_GT(c.text.size(), 80u);
    unit_helpers::reset_program_state();
    ASSERT_TRUE(PAV_OPEN(make_name(dir_.file("doc.pav"))));
    OUT_PTR = 0;
    EXPECT_EQ(write_line(c.text), "") << "no warning expected";
    EXPECT_EQ(document(), c.document);
    EXPECT_EQ(HISTORY, HIST_CLEAN);
    EXPECT_EQ(OUT_LINE, 3) << "two lines written";
  }
}

// No blank and no control sequence: the first 79 characters are written
// with "%", the 80th starts the next line, and a warning names the document
// line and shows what was written.
TEST_F(OutputBufferTest, ALineWithoutBreakPointIsBrokenByForceWithAWarning) {
  OUT_LINE = 5;
  const std::string x79(79, 'x');
  EXPECT_EQ(write_line(x79 + "YZ"),
            cp866("\n! Строку нужно разорвать (строка выходного файла 5):\n") + x79 + "\n");
  EXPECT_EQ(document(), x79 + "%\nYZ\n");
  EXPECT_EQ(HISTORY, HIST_WARNING);
  EXPECT_EQ(OUT_LINE, 7);
}

TEST_F(OutputBufferTest, AForcedBreakDoesNotLowerAnError) {
  HISTORY = HIST_ERROR;
  capture_console([] { OUT_STR(std::string(81, 'q').c_str()); });
  EXPECT_EQ(HISTORY, HIST_ERROR);
}

// The sentinel before position 1 makes a "\" there look escaped.
TEST_F(OutputBufferTest, ABackslashAtPositionOneIsNeverABreakPoint) {
  const std::string text = "\\" + std::string(79, 'x') + "y";
  const std::string shown = write_line(text);
  EXPECT_EQ(shown, cp866("\n! Строку нужно разорвать (строка выходного файла 1):\n") + "\\" +
                       std::string(78, 'x') + "\n");
  EXPECT_EQ(document(), "\\" + std::string(78, 'x') + "%\nxy\n");
}

// A comment line "%\def..." of 80 characters without a blank: a break before
// the "\" at position 2 would leave the buffer full, so it is broken by force
// instead; the comment goes on with the carried "%".
TEST_F(OutputBufferTest, ACommentedControlSequenceWithoutBlankIsBrokenByForce) {
  const std::string text = "%\\def" + std::string(74, 'd') + "EF";
  ASSERT_EQ(text.size(), 81u);
  const std::string shown = write_line(text);
  EXPECT_EQ(shown, cp866("\n! Строку нужно разорвать (строка выходного файла 1):\n") + "%\\def" +
                       std::string(74, 'd') + "\n");
  EXPECT_EQ(document(), "%\\def" + std::string(74, 'd') + "%\n%EF\n");
  EXPECT_EQ(HISTORY, HIST_WARNING);
}

// A long run of text keeps breaking, line after line, and never holds more
// than 80 characters.
TEST_F(OutputBufferTest, LongTextBreaksIntoManyLines) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "word" + std::to_string(i) + " ";
  capture_console([&] { OUT_STR(text.c_str()); });
  EXPECT_LE(OUT_PTR, 80);
  FINISH_LINE();
  const std::string doc = document();
  std::string joined;
  size_t start = 0;
  while (start < doc.size()) {
    size_t end = doc.find('\n', start);
    const std::string line = doc.substr(start, end - start);
    EXPECT_LE(line.size(), 80u) << line;
    EXPECT_NE(line.back(), ' ') << line;
    joined += line + " ";
    start = end + 1;
  }
  EXPECT_EQ(joined, text);
  EXPECT_EQ(HISTORY, HIST_CLEAN);
}

// With something in the buffer FINISH_LINE writes it without trailing
// blanks; with an empty buffer it writes an empty line only when the
// current input line is blank.
TEST_F(OutputBufferTest, FinishLineWritesAnEmptyLineOnlyAfterABlankInputLine) {
  OUT_STR("abc   ");
  FINISH_LINE();
  EXPECT_EQ(OUT_PTR, 0);

  LIMIT = 0;
  BUFFER[0] = ' ';
  FINISH_LINE();  // blank input line: an empty line

  std::memcpy(BUFFER, "  x ", 4);
  LIMIT = 3;
  FINISH_LINE();  // a non-blank input line: nothing

  BUFFER[0] = 9;
  BUFFER[1] = ' ';
  BUFFER[2] = 9;
  LIMIT = 2;
  FINISH_LINE();  // blanks and tabs count as blank

  BUFFER[0] = '|';
  LIMIT = 0;
  FINISH_LINE();  // the position at LIMIT counts too: nothing

  EXPECT_EQ(OUT_LINE, 4);
  EXPECT_EQ(document(), "abc\n\n\n");
}

struct ModCase {
  int module;
  bool changed;
  const char* written;
};

TEST_F(OutputBufferTest, ModuleNumbersAreDecimalWithTheChangeMark) {
  const std::vector<ModCase> cases = {
      {7, true, "7\\*"}, {1999, false, "1999"}, {1000, false, "1000"}, {2000, true, "2000\\*"}, {10, false, "10"},
  };
  std::string expected;
  for (const auto& c : cases) {
    CHANGED_MODULE[c.module] = c.changed;
    OUT_MOD(c.module);
    OUT_CHAR(' ');
    expected += std::string(c.written) + " ";
  }
  FINISH_LINE();
  expected.pop_back();
  EXPECT_EQ(document(), expected + "\n");
}

// Names are written in braces; "_" gets a backslash, nothing else is escaped.
TEST_F(OutputBufferTest, NamesAreWrittenInBracesWithEscapedUnderscores) {
  const std::vector<std::string> spellings = {"my_var", "a\\{}$%" + cp866("Я_я"), "x"};
  std::vector<int> names;
  for (const auto& s : spellings) {
    std::memcpy(BUFFER + 10, s.data(), s.size());
    ID_FIRST = 10;
    ID_LOC = 10 + static_cast<int>(s.size());
    names.push_back(ID_LOOKUP(0));
  }
  for (int p : names) OUT_NAME(p);
  FINISH_LINE();
  EXPECT_EQ(document(), "{my\\_var}{a\\{}$%" + cp866("Я\\_я") + "}{x}\n");
}

}  // namespace
