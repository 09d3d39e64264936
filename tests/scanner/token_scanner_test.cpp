// The token scanner over real input files: GET_NEXT token by token, module
// names, and the three skipping routines of the cross-reference pass.
#include <unistd.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "support/fresh_state.h"
#include "input/input.h"
#include "names/names.h"
#include "phases/phases.h"
#include "scanner/scanner.h"
#include "support/cp866.h"

namespace {

constexpr int D = 10240;  // the definition mark

class ScannerTest : public testing::Test {
 protected:
  void SetUp() override {
    START_FROM_SCRATCH(true);
    FCHANGE_FILE = false;
    INPUT_FROZEN = false;
    MODULE_COUNT = 0;
    path_ = testing::TempDir() + std::to_string(getpid()) + "_scanner_source.qev";
  }

  void TearDown() override {
    ASM_ALL = false;
    SCANNING_HEX = false;
    PHASE_ONE = false;
    HISTORY = HIST_CLEAN;
  }

  // Makes text the whole input and starts a pass over it.
  void Source(const std::string& text) {
    std::ofstream(path_, std::ios::binary) << text;
    TQEV_FILE.LEN = static_cast<int>(path_.size());
    path_.copy(TQEV_FILE.TEXT, path_.size());
    TQEV_FILE.TEXT[path_.size()] = '\0';
    RESET_INPUT();
  }

  static std::string Id() {
    return std::string(reinterpret_cast<const char*>(&BUFFER[ID_FIRST]),
                       static_cast<size_t>(ID_LOC - ID_FIRST));
  }

  // A readable form of the token just returned: single printable characters
  // as themselves, texts with their kind, every other code as "#n".
  static std::string Describe(int code) {
    switch (code) {
      case 130: return "id:" + Id();
      case 129: return "str:" + Id();
      case 131: case 132: case 133: case 134: return "ctl" + std::to_string(code) + ":" + Id();
      case 2: return "verb:" + Id();
      case 146:
        if (CUR_MODULE == 0) return "mod#0";
        return "mod:" + std::string(reinterpret_cast<const char*>(NAME_BYTES(CUR_MODULE)),
                                    static_cast<size_t>(NAME_LENGTH(CUR_MODULE)));
      default:
        if (code > 32 && code < 127) return std::string(1, static_cast<char>(code));
        return "#" + std::to_string(code);
    }
  }

  // All tokens of the input up to its end (the final 147 not included),
  // with the console output they caused.
  std::vector<std::string> Scan(const std::string& text, std::string* console = nullptr) {
    CONSOLE_FLUSH();
    testing::internal::CaptureStdout();
    Source(text);
    std::vector<std::string> tokens;
    for (int guard = 0; guard < 2000; ++guard) {
      int t = GET_NEXT();
      EXPECT_FALSE(FCYR_SIGN);
      if (t == 147 && INPUT_HAS_ENDED) break;
      tokens.push_back(Describe(t));
    }
    CONSOLE_FLUSH();
    std::string out = testing::internal::GetCapturedStdout();
    if (console != nullptr) *console = out;
    return tokens;
  }

  template <class F>
  static std::string Console(F f) {
    return CONSOLE_OF(f);
  }

  static int Count(const std::string& hay, const std::string& needle) {
    int n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
  }

  std::string path_;
};

struct TokenCase {
  const char* source;
  std::vector<std::string> tokens;
  const char* report;  // the one message of phase two, or nullptr
};

// Each case is scanned in phase two, where its report (if any) appears once,
// and in phase one, where the same tokens come without any output.
TEST_F(ScannerTest, TokenSequences) {
  const TokenCase cases[] = {
      {"x1 := 2.5E3", {"id:x1", "#24", "2", ".", "5", "#128", "3"}, nullptr},
      {"E3", {"id:E3"}, nullptr},
      {"5 E3", {"5", "id:E3"}, nullptr},
      {"1e", {"1", "#128"}, nullptr},
      {"1e5x", {"1", "#128", "5", "id:x"}, nullptr},
      {"x1e2", {"id:x1e2"}, nullptr},
      // А (code 128) begins an identifier, also right after a digit.
      {"\x80\xA1" "1 1\x80 2\xE0", {"id:\x80\xA1" "1", "1", "id:\x80", "2", "id:\xE0"}, nullptr},
      {"x_y _z", {"id:x_y", "_", "id:z"}, nullptr},
      {"@\"7FA", {"#13", "7", "F", "A"}, nullptr},
      {"@\"7fa", {"#13", "7", "id:fa"}, nullptr},
      {"@\"7F x", {"#13", "7", "F", "id:x"}, nullptr},
      {"@\"FF+1E2", {"#13", "F", "F", "+", "1", "#128", "2"}, nullptr},
      {"(. .) (* *)", {"[", "]", "#9", "#10"}, nullptr},
      {"a...b ..", {"id:a", "#32", ".", "id:b", "#32"}, nullptr},
      {":= <= <> == >= = < > : . ( *",
       {"#24", "#28", "#26", "#30", "#29", "=", "<", ">", ":", ".", "(", "*"},
       nullptr},
      {"x:\n=y", {"id:x", ":", "=", "id:y"}, nullptr},
      {"123{|[#$", {"1", "2", "3", "{", "|", "[", "#", "$"}, nullptr},
      {"'abc' \"d\" 'it''s'", {"str:'abc'", "str:\"d\"", "str:'it'", "str:'s'"}, nullptr},
      {"x := 'abc\ny", {"id:x", "#24", "str:'abc", "id:y"}, "! Строковая константа не закончилась"},
      {"@^Index entry@> @:user@>@.tt@> @tstr@>@Tpq@>",
       {"ctl131:Index entry", "ctl132:user", "ctl133:tt", "ctl134:str", "ctl134:pq"},
       nullptr},
      // Unended: the text runs up to the stop character, the stored blank
      // after the line included.
      {"@^abc", {"ctl131:abc "}, "! Управляющий текст не закончился"},
      {"@^ab@cd", {"ctl131:ab", "id:d"}, "! Управляющие коды запрещены в управляющем тексте"},
      {"@=abc@>x", {"verb:abc", "id:x"}, nullptr},
      {"@=x@>", {"verb:x"}, nullptr},
      {"@=ab", {"verb:ab "}, "! Дословная строка не закончена"},
      // The first character is taken unexamined, so "@>" cannot end at once.
      {"@=@>", {"verb:@> "}, "! Дословная строка не закончена"},
      {"a}b", {"id:a", "id:b"}, "! Лишняя }"},
      {"@@ @d @* x", {"@", "#144", "#147", "id:x"}, nullptr},
      {"x@", {"id:x", "#147"}, nullptr},
      {"@>x", {"#0", "id:x"}, "! Лишняя @>"},
      {"@Xx", {"#0", "id:x"}, "! Неизвестный управляющий код"},
      {"@!x @?y", {"id:x", "id:y"}, nullptr},
      // Module names.
      {"@<Name   with  blanks @>", {"mod:Name with blanks"}, nullptr},
      {"@<  Lead@>", {"mod:Lead"}, nullptr},
      {"@<Read the\n   input file@>", {"mod:Read the input file"}, nullptr},
      {"@<Print it@> @<Pri...@> @<Print ...@>", {"mod:Print it", "mod:Print it", "mod:Print it"},
       nullptr},
      {"@<...@>", {"mod:..."}, nullptr},
      {"@<Pri...@>", {"mod#0"}, "! Нет подходящего имени"},
      {"@<a@@b@> @<c@d@>", {"mod:a@@b", "mod:c@d"}, nullptr},
      {"@<Foo", {"mod:Foo"}, "! Входной файл закончился посреди имени раздела"},
      {"@<Foo@ bar", {"mod:Foo", "#147", "id:bar"}, "! Имя раздела не закончилось"},
      {"@<Foo@*", {"mod:Foo", "#147"}, "! Имя раздела не закончилось"},
      // Under "@(" the continuation line carries "@/", which is skipped; an
      // empty line carries nothing and nothing is skipped.
      {"@(Foo\nbar@>", {"mod:Foo bar"}, nullptr},
      {"@(Foo\n\nbar@>", {"mod:Foo bar"}, nullptr},
      {"@(Foo\n   \n  bar@>", {"mod:Foo bar"}, nullptr},
  };
  for (const TokenCase& c : cases) {
    for (bool phase_one : {false, true}) {
      INIT_TABLES();
      ENTER_RESERVED_WORDS();
      HISTORY = HIST_CLEAN;
      PHASE_ONE = phase_one;
      std::string out;
      std::vector<std::string> tokens = Scan(c.source, &out);
      EXPECT_EQ(tokens, c.tokens) << cp866_to_display(c.source) << " phase one " << phase_one;
      if (c.report == nullptr || phase_one) {
        EXPECT_EQ(cp866_to_display(out), "") << c.source << " phase one " << phase_one;
        EXPECT_EQ(HISTORY, HIST_CLEAN) << c.source;
      } else {
        std::string report = utf8_to_cp866(std::string("\n") + c.report + ". (");
        EXPECT_EQ(Count(out, report), 1) << c.source << "\n" << cp866_to_display(out);
        EXPECT_EQ(out.find(report), 0u) << c.source << "\n" << cp866_to_display(out);
        EXPECT_EQ(HISTORY, HIST_ERROR) << c.source;
      }
    }
  }
}

TEST_F(ScannerTest, UnendedStringReportShowsTheWholeLineScanned) {
  std::string out;
  Scan("x := 'abc", &out);
  EXPECT_EQ(cp866_to_display(out),
            cp866_to_display(utf8_to_cp866(
                "\n! Строковая константа не закончилась. (Строка.1)\nx := 'abc\n          ")));
}

TEST_F(ScannerTest, DefinitionMarksSetAndClearTheSwitch) {
  Source("@!x @!@?y @!@<Foo@> @?@!z");
  EXPECT_EQ(GET_NEXT(), 130);
  EXPECT_EQ(XREF_SWITCH, D);
  XREF_SWITCH = 0;
  EXPECT_EQ(GET_NEXT(), 130);
  EXPECT_EQ(XREF_SWITCH, 0);
  EXPECT_EQ(GET_NEXT(), 146);
  EXPECT_EQ(XREF_SWITCH, 0);  // cancelled by the module name
  EXPECT_EQ(GET_NEXT(), 130);
  EXPECT_EQ(XREF_SWITCH, D);
}

TEST_F(ScannerTest, HexScanningEndsAtTheFirstOtherCharacter) {
  Source("@\"A1 B");
  EXPECT_EQ(GET_NEXT(), 13);
  EXPECT_TRUE(SCANNING_HEX);
  EXPECT_EQ(GET_NEXT(), 'A');
  EXPECT_EQ(GET_NEXT(), '1');
  EXPECT_TRUE(SCANNING_HEX);
  EXPECT_EQ(GET_NEXT(), 130);  // the blank ended the digits: B is a name
  EXPECT_FALSE(SCANNING_HEX);
}

// Module names of 397, 398 and more characters: from 398 on a warning,
// made once for each scan of the name and in phase one as well; from 399 on
// every further character replaces the last one.
TEST_F(ScannerTest, OverLongModuleNames) {
  const std::string a(140, 'a'), b(140, 'b');
  const std::string warning =
      utf8_to_cp866("\n! Имя раздела слишком длинное: ") + std::string(25, 'a') + "...";
  struct Case {
    std::string source;
    std::string name;
    bool warned;
  };
  const Case cases[] = {
      {"@<" + a + "\n" + b + "\n" + std::string(115, 'c') + "@>",
       a + " " + b + " " + std::string(115, 'c'), false},
      {"@<" + a + "\n" + b + "\n" + std::string(116, 'c') + "@>",
       a + " " + b + " " + std::string(116, 'c'), true},
      {"@<" + a + "\n" + b + "\n" + std::string(140, 'c') + "\nddddddddZ@>",
       a + " " + b + " " + std::string(116, 'c') + "Z", true},
  };
  for (bool phase_one : {false, true}) {
    for (const Case& c : cases) {
      INIT_TABLES();
      ENTER_RESERVED_WORDS();
      HISTORY = HIST_CLEAN;
      PHASE_ONE = phase_one;
      std::string out;
      std::vector<std::string> tokens = Scan(c.source, &out);
      ASSERT_EQ(tokens.size(), 1u);
      EXPECT_EQ(tokens[0], "mod:" + c.name) << c.name.size();
      if (c.warned) {
        EXPECT_EQ(cp866_to_display(out), cp866_to_display(warning)) << c.name.size();
        EXPECT_EQ(HISTORY, HIST_WARNING);
      } else {
        EXPECT_EQ(out, "") << c.name.size();
        EXPECT_EQ(HISTORY, HIST_CLEAN);
      }
    }
  }
  // The warning does not lower a worse history.
  HISTORY = HIST_ERROR;
  PHASE_ONE = true;
  Scan(cases[1].source);
  EXPECT_EQ(HISTORY, HIST_ERROR);
}

TEST_F(ScannerTest, SkipLimboStopsAfterTheFirstModuleStart) {
  // Other codes in the limbo are neither reported nor acted on.
  std::string out = Console([&] {
    Source("limbo @x text @a more @>\n@ first");
    SKIP_LIMBO();
  });
  EXPECT_EQ(out, "");
  EXPECT_EQ(HISTORY, HIST_CLEAN);
  EXPECT_FALSE(ASM_ALL);
  EXPECT_FALSE(INPUT_HAS_ENDED);
  EXPECT_EQ(LINE, 2);
  EXPECT_EQ(LOC, 2);

  Source("Title@*Intro");
  SKIP_LIMBO();
  EXPECT_EQ(LOC, 7);
  EXPECT_EQ(BUFFER[LOC - 1], '*');

  // An "@" that ends a line is followed by the stored blank.
  Source("abc @\nnext");
  SKIP_LIMBO();
  EXPECT_FALSE(INPUT_HAS_ENDED);
  EXPECT_EQ(LINE, 1);
  EXPECT_EQ(LOC, 6);

  Source("no modules\nat all @@ here\n");
  SKIP_LIMBO();
  EXPECT_TRUE(INPUT_HAS_ENDED);
}

TEST_F(ScannerTest, SkipPavStopsAtBarsAndCodes) {
  Source("See |x| here\nmore @d x\ntext @\n@*");
  struct Step {
    int code;
    int line;
    int loc;
  };
  const Step steps[] = {
      {124, 1, 5}, {124, 1, 7}, {144, 2, 7}, {147, 3, 7}, {147, 4, 2},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(SKIP_PAV(), s.code) << "line " << s.line;
    EXPECT_EQ(LINE, s.line);
    EXPECT_EQ(LOC, s.loc) << "line " << s.line;
    EXPECT_FALSE(INPUT_HAS_ENDED);
  }
  EXPECT_EQ(SKIP_PAV(), 147);
  EXPECT_TRUE(INPUT_HAS_ENDED);

  // Codes found in documentation are those of CONTROL_CODE, with its
  // switch and its reports.
  std::string out = Console([&] {
    Source("a @^entry@> b @( c @X");
    EXPECT_EQ(SKIP_PAV(), 131);
    EXPECT_EQ(LOC, 4);
    EXPECT_EQ(SKIP_PAV(), 0);  // the "@>" after the entry text
    EXPECT_EQ(SKIP_PAV(), 146);
    EXPECT_TRUE(ASM_ALL);
    EXPECT_EQ(SKIP_PAV(), 0);
  });
  EXPECT_EQ(Count(out, utf8_to_cp866("! Лишняя @>")), 1);
  EXPECT_EQ(Count(out, utf8_to_cp866("! Неизвестный управляющий код")), 1);
}

TEST_F(ScannerTest, SkipCommentFollowsBracesBarsAndModuleStarts) {
  struct Case {
    const char* source;
    int bal;
    int result;
    int line;
    int loc;
    bool ended;
  };
  const Case cases[] = {
      {"a {b} c}", 1, 0, 1, 8, false},
      {"a |x| b}", 1, 1, 1, 3, false},
      {"a |x| b}", 3, 3, 1, 3, false},
      {"x} y}", 2, 0, 1, 5, false},
      {"a \\} b}", 1, 0, 1, 7, false},     // an escaped brace does not count
      {"x @{ y}", 1, 0, 1, 7, false},      // nor does "@{"
      {"x @} y}", 1, 0, 1, 7, false},      // nor "@}"
      {"a @ b}", 1, 0, 1, 2, false},       // abandoned at a new module, on the "@"
      {"a @*b}", 1, 0, 1, 2, false},
      {"a @", 1, 0, 1, 2, false},          // "@" ending the line
      {"\\@ x}", 1, 0, 1, 1, false},       // a backslash does not hide "@"
      {"a {b\nc}} d", 1, 0, 2, 3, false},  // over two lines
      {"open {\nstill", 1, 0, 3, 0, true}, // the input ends inside
  };
  for (const Case& c : cases) {
    std::string out = Console([&] {
      Source(c.source);
      EXPECT_EQ(SKIP_COMMENT(static_cast<EIGHT_BITS>(c.bal)), c.result) << c.source;
    });
    EXPECT_EQ(out, "") << c.source;
    EXPECT_EQ(INPUT_HAS_ENDED, c.ended) << c.source;
    if (!c.ended) {
      EXPECT_EQ(LINE, c.line) << c.source;
      EXPECT_EQ(LOC, c.loc) << c.source;
    }
  }
}

}  // namespace
