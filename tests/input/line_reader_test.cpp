// The line reader: one physical line at a time, translated, without
// trailing blanks, cut at 149 characters with a report, "@s" lines dropped,
// the "@/" prefix in assembler mode, and the platform's line ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/unit_helpers.h"
#include "input/input.h"
#include "phases/phases.h"
#include "scanner/scanner.h"

namespace {

using unit_helpers::capture_console;
using unit_helpers::cp866;
using unit_helpers::make_name;

class LineReaderTest : public testing::Test {
 protected:
  void SetUp() override { unit_helpers::reset_program_state(); }
  void TearDown() override { CLOSE_INPUT_FILES(); }

  static std::string current_line() {
    return std::string(reinterpret_cast<const char*>(BUFFER), static_cast<size_t>(LIMIT));
  }

  // Every line INPUT_LN returns for the given file contents.
  std::vector<std::string> read_all(const std::string& bytes, bool asm_all = false,
                                    bool utf8 = false) {
    const std::string path = dir_.write("lines.qev", bytes);
    EXPECT_TRUE(OPEN_INPUT_FILE(QEV_FILE, make_name(path), utf8 ? encoding::Encoding::utf8 : encoding::Encoding::cp866));
    ASM_ALL = asm_all;
    std::vector<std::string> lines;
    for (int guard = 0; guard < 2000 && INPUT_LN(QEV_FILE); ++guard) lines.push_back(current_line());
    EXPECT_EQ(LIMIT, 0) << "a false result leaves LIMIT at 0";
    return lines;
  }

  // Prepares a pass over the given source, without change file.
  void open_source(const std::string& bytes) {
    TQEV_FILE = make_name(dir_.write("src.qev", bytes));
    FCHANGE_FILE = false;
    RESET_INPUT();
  }

  unit_helpers::ScratchDir dir_;
};

struct LinesCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST_F(LineReaderTest, LinesAreTranslatedAndStrippedAndEndAsThePlatformSays) {
  const std::vector<LinesCase> cases = {
      {"trailing blanks and a tab dropped", "abc   \t\n", {"abc"}},
      {"a tab inside becomes a blank", "a\tb\n", {"a b"}},
      {"blanks and tabs only", " \t \n", {""}},
      {"byte 127 becomes a blank", "a\x7f" "b\n", {"a b"}},
      {"Cyrillic bytes pass unchanged", "\x8F\xE0\xF1\n", {"\x8F\xE0\xF1"}},
      {"CR LF ends a line", "ab\r\ncd\r\n", {"ab", "cd"}},
      {"a lone CR is a blank", "ab\rcd\n", {"ab cd"}},
      {"CR LF after trailing blanks", "ab \r\n", {"ab"}},
      {"a CR at the end of the file is a trailing blank", "ab\r", {"ab"}},
      {"last line without line end", "ab\ncd", {"ab", "cd"}},
      {"empty file", "", {}},
      {"empty lines", "\n\n", {"", ""}},
      {"Ctrl-Z inside a line ends the file", "ab\ncd\x1a" "ef\ngh\n", {"ab", "cd"}},
      {"Ctrl-Z at the start of a line ends the file", "ab\n\x1a\ncd\n", {"ab"}},
      {"Ctrl-Z first", "\x1a" "ab\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read_all(c.bytes), c.lines);
  }
}

TEST_F(LineReaderTest, SkipLinesAreDroppedWhereverTheMarkerStands) {
  const std::vector<LinesCase> cases = {
      {"@s line", "@s skip\nkeep\n", {"keep"}},
      {"@S line", "@S\nkeep\n", {"keep"}},
      {"@s alone is dropped, @ alone is kept", "@s\n@\n", {"@"}},
      {"marker in the third and fourth places", "  @s x\n", {}},
      {"marker after two other characters", "ab@S\n", {}},
      {"three characters only: not a marker", "x@s\n", {"x@s"}},
      {"a tab before the marker leaves it at places two and three", "\t@s\n", {" @s"}},
      {"@ and blank and s", "@ s\n", {"@ s"}},
      {"several in a row", "@s\n@s\n@S\nlast\n", {"last"}},
      {"a marker line without line end", "a\n@s", {"a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read_all(c.bytes), c.lines);
  }
}

// In assembler mode every non-blank line gets "@/" in front; blank lines
// stay empty, and a skip line is recognised behind the prefix.
TEST_F(LineReaderTest, AssemblerModePrefixesNonBlankLines) {
  const std::vector<LinesCase> cases = {
      {"seven characters become nine", "abcdefg\n", {"@/abcdefg"}},
      {"blanks and tabs only", " \t \n", {""}},
      {"empty line", "\n", {""}},
      {"leading blanks kept after the prefix", "  x  \n", {"@/  x"}},
      {"skip line behind the prefix", "@s\nx\n", {"@/x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read_all(c.bytes, true), c.lines);
  }
}

// The file is read in blocks of 65536 bytes; a CR LF split between two
// blocks is still one line end, and a Ctrl-Z first in a block ends the file.
TEST_F(LineReaderTest, LineEndsSplitAcrossReadBlocksAreRecognised) {
  std::string bytes;
  for (int i = 0; i < 655; ++i) bytes += std::string(99, 'a') + "\n";
  bytes += std::string(35, 'b');
  ASSERT_EQ(bytes.size(), 65535u);
  bytes += "\r\nnext\n";
  const std::vector<std::string> lines = read_all(bytes);
  ASSERT_EQ(lines.size(), 657u);
  EXPECT_EQ(lines[655], std::string(35, 'b'));
  EXPECT_EQ(lines[656], "next");

  std::string z;
  for (int i = 0; i < 1024; ++i) z += std::string(63, 'c') + "\n";
  ASSERT_EQ(z.size(), 65536u);
  z += "\x1a" "after\n";
  EXPECT_EQ(read_all(z).size(), 1024u);
}

// 149 characters fit; the 150th makes the line over-long: it is reported
// (in every pass) with the whole kept part on the second display line, and
// the rest of the physical line is lost.
TEST_F(LineReaderTest, OverLongLinesAreCutAndReportedInEveryPass) {
  const std::string fits(149, 'w');  // the CR of its line end is no 150th character
  open_source(fits + "\r\n" + std::string(150, 'x') + "\r\nnext\n");
  PHASE_ONE = true;
  std::string shown = capture_console([] { GET_LINE(); });
  EXPECT_EQ(shown, "");
  EXPECT_EQ(current_line(), fits);
  shown = capture_console([] { GET_LINE(); });
  EXPECT_EQ(shown, cp866("\n! Строка входного файла слишком длиная. (Строка.2)\n\n") +
                       std::string(149, 'x') + " ");
  EXPECT_EQ(current_line(), std::string(149, 'x'));
  EXPECT_EQ(LOC, 0);
  EXPECT_EQ(HISTORY, HIST_ERROR);
  capture_console([] { GET_LINE(); });
  EXPECT_EQ(current_line(), "next");
  EXPECT_EQ(LINE, 3);
}

TEST_F(LineReaderTest, AnOverLongLineLosesTrailingBlanksOfTheKeptPart) {
  open_source(std::string(140, 'a') + std::string(20, ' ') + "tail\n");
  const std::string shown = capture_console([] { GET_LINE(); });
  EXPECT_EQ(shown, cp866("\n! Строка входного файла слишком длиная. (Строка.1)\n\n") +
                       std::string(140, 'a') + std::string(9, ' ') + " ");
  EXPECT_EQ(LIMIT, 140);
}

// The "@/" prefix counts against the limit: 147 characters of the line
// itself fit, 148 do not.
TEST_F(LineReaderTest, TheAssemblerPrefixCountsAgainstTheLimit) {
  open_source(std::string(147, 'y') + "\n" + std::string(148, 'z') + "\n");
  ASM_ALL = true;
  EXPECT_EQ(capture_console([] { GET_LINE(); }), "");
  EXPECT_EQ(current_line(), "@/" + std::string(147, 'y'));
  const std::string shown = capture_console([] { GET_LINE(); });
  EXPECT_EQ(shown, cp866("\n! Строка входного файла слишком длиная. (Строка.2)\n\n") + "@/" +
                       std::string(147, 'z') + " ");
  EXPECT_EQ(current_line(), "@/" + std::string(147, 'z'));
}

// Dropped lines are not counted; GET_LINE leaves LOC at 0 and a blank after
// the line.
TEST_F(LineReaderTest, DroppedLinesAreNotCounted) {
  open_source("one\n@s skip\n  @S\ntwo\n");
  GET_LINE();
  EXPECT_EQ(current_line(), "one");
  EXPECT_EQ(LINE, 1);
  GET_LINE();
  EXPECT_EQ(current_line(), "two");
  EXPECT_EQ(LINE, 2);
  EXPECT_EQ(LOC, 0);
  EXPECT_EQ(BUFFER[LIMIT], ' ');
  EXPECT_FALSE(INPUT_HAS_ENDED);
  GET_LINE();
  EXPECT_TRUE(INPUT_HAS_ENDED);
  EXPECT_EQ(LIMIT, 0);
}

// Each pass starts again at the first line, even after a Ctrl-Z ended the
// file, and starts outside assembler text and hexadecimal digits.
TEST_F(LineReaderTest, ResetInputStartsEachPassAfresh) {
  open_source("ab\n\x1a" "after\n");
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass);
    EXPECT_EQ(LIMIT, 0);
    EXPECT_EQ(LOC, 1);
    EXPECT_EQ(BUFFER[0], ' ');
    EXPECT_FALSE(INPUT_HAS_ENDED);
    EXPECT_FALSE(ASM_ALL);
    EXPECT_FALSE(SCANNING_HEX);
    EXPECT_FALSE(CHANGING);
    EXPECT_EQ(LINE, 0);
    GET_LINE();
    EXPECT_EQ(current_line(), "ab");
    GET_LINE();
    EXPECT_TRUE(INPUT_HAS_ENDED);
    ASM_ALL = true;
    SCANNING_HEX = true;
    RESET_INPUT();
  }
}

}  // namespace

// ---------------------------------------------------------------- UTF-8 files

struct Utf8LinesCase {
  const char* what;
  std::string bytes;                // the file, in UTF-8
  std::vector<std::string> lines;   // written in UTF-8, expected in code page 866
};

TEST_F(LineReaderTest, Utf8LinesBecomeCodePage866) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::vector<Utf8LinesCase> cases = {
      {"Russian letters, Ё and ё", "Ёж ёлка\nЯщик\n", {"Ёж ёлка", "Ящик"}},
      {"the mark at the start is dropped", bom + "@ Мир\n", {"@ Мир"}},
      {"a mark later in the file is a character", "a\n" + bom + "b\n", {"a", "?b"}},
      {"line ends and trailing blanks as in 866", "ж  \t\r\nз\rи\n", {"ж", "з и"}},
      {"no final line end", "конец", {"конец"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> expected;
    for (const auto& l : c.lines) expected.push_back(cp866(l));
    capture_console([&] { EXPECT_EQ(read_all(c.bytes, false, true), expected) << c.what; });
  }
  // Signs and box drawing: "№5 ░" is FC 35 20 B0 in code page 866.
  EXPECT_EQ(read_all("\xE2\x84\x96" "5 \xE2\x96\x91\n", false, true),
            std::vector<std::string>{"\xFC" "5 \xB0"});
}

// A character is never split by the block boundary of the reader.
TEST_F(LineReaderTest, Utf8CharactersSplitAcrossReadBlocksAreWhole) {
  std::string bytes(65535, 'a');
  bytes[100] = '\n';
  bytes += "Жук\n";
  const std::vector<std::string> lines = read_all(bytes, false, true);
  ASSERT_EQ(lines.size(), 2u);
  // The second line was cut at 149 characters; its last three are the
  // letters whose first byte ended the block.
  EXPECT_EQ(lines[1].size(), 149u);
  std::string tail = std::string(65535 - 101, 'a') + cp866("Жук");
  EXPECT_EQ(lines[1], tail.substr(0, 149));
}

// The 149-character limit counts characters, not bytes.
TEST_F(LineReaderTest, Utf8LinesAreMeasuredInCharacters) {
  std::string fits, too_long;
  for (int k = 0; k < 149; ++k) fits += "ы";
  too_long = fits + "ы";
  QEV_ENCODING = encoding::Encoding::utf8;
  open_source(fits + "\n" + too_long + "\n");
  std::string shown = capture_console([] { GET_LINE(); });
  EXPECT_EQ(shown, "");
  EXPECT_EQ(current_line(), cp866(fits));
  shown = capture_console([] { GET_LINE(); });
  EXPECT_EQ(shown, cp866("\n! Строка входного файла слишком длиная. (Строка.2)\n\n" + fits + " "));
}

// A character code page 866 lacks, and a byte that is no UTF-8, stand as
// "?"; each is reported once, in phase two, with the line split after it
// and the character named by its code (the 866 console lacks guillemets;
// the UTF-8 console shows the character too).  Typography stands as its
// code and is not reported here.
TEST_F(LineReaderTest, Utf8CharactersOutsideTheCodePageAreReported) {
  QEV_ENCODING = encoding::Encoding::utf8;
  const std::string source = "€Да» \xFF!\n";
  open_source(source);
  PHASE_ONE = true;
  EXPECT_EQ(capture_console([] { GET_LINE(); }), "");
  EXPECT_EQ(HISTORY, HIST_CLEAN);
  PHASE_ONE = false;
  open_source(source);
  std::string shown = capture_console([] { GET_LINE(); });
  EXPECT_EQ(current_line(), cp866("?Да") + "\x02" + cp866(" ?!"));
  EXPECT_EQ(shown, cp866("\n! Символа нет в кодовой странице 866: U+20AC. (Строка.1)\n?\n Да? ?! "
                         "\n! Неверный байт UTF-8 0xFF. (Строка.1)\n?Да? ?\n      ! "));
  CONSOLE_IN_UTF8 = true;
  open_source(source);
  shown = capture_console([] { GET_LINE(); });
  EXPECT_EQ(shown, "\n! Символа нет в кодовой странице 866: «€» U+20AC. (Строка.1)\n?\n Да» ?! "
                   "\n! Неверный байт UTF-8 0xFF. (Строка.1)\n?Да» ?\n      ! ");
  EXPECT_EQ(HISTORY, HIST_ERROR);
  CONSOLE_IN_UTF8 = false;
}

// Code pages 1251 and KOI8-R become 866 as they are read, a character 866
// lacks named in its report, typography as its code.
TEST_F(LineReaderTest, SingleByteCodePagesAreReadAs866) {
  QEV_ENCODING = encoding::Encoding::cp1251;
  open_source("\xCF\xF0\xE8\xE2\xE5\xF2 \xAB\xB8\xBB \x89\n");  // Привет «ё» ‰
  std::string shown = capture_console([] { GET_LINE(); });
  EXPECT_EQ(current_line(), cp866("Привет ") + "\x01" + cp866("ё") + "\x02" + cp866(" ?"));
  EXPECT_EQ(shown, cp866("\n! Символа нет в кодовой странице 866: U+2030. (Строка.1)\nПривет ?ё? ?\n") +
                       std::string(12, ' ') + " ");
  QEV_ENCODING = encoding::Encoding::koi8r;
  open_source("\xF0\xD2\xC9\xD7\xC5\xD4 \xA3\x9A\xB3\n");  // Привет ё Ё with a no-break space
  EXPECT_EQ(capture_console([] { GET_LINE(); }), "");
  EXPECT_EQ(current_line(), cp866("Привет ё") + "\x08" + cp866("Ё"));
}
