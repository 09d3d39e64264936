// From the program back to the source: the line map rivizi-pas writes
// beside the program, and the messages of Free Pascal (the compiler's and
// those of a program built with line information) rewritten to the source
// positions the map gives.  Expected positions are counted by hand in the
// sources below (lines and columns from 1, columns in characters).  The
// cases that need fpc are skipped, loudly, without it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "encoding/encoding.h"
#include "program_files.h"

namespace {

namespace fs = std::filesystem;

using program_test::Folder;
using program_test::read_file;
using program_test::write_file;

const std::string kPas = "'" RIVIZI_PAS_BINARY "'";

bool have_fpc() { return std::system("command -v fpc >/dev/null 2>&1") == 0; }

#define NEED_FPC()                                                                                  \
  if (!have_fpc()) GTEST_SKIP() << "SKIPPED: fpc is not installed (Debian package fp-compiler; " \
                                   "make test installs it when it can)"

// The lines of a text that mention one of the files of the source.
std::string source_lines(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find("prog.qev:") != std::string::npos || line.find("prog.chg:") != std::string::npos)
      out += line + "\n";
  return out;
}

// A source whose program line 8 is made of three source places: its own
// line, a macro's text from module 1, a Cyrillic name written in Latin
// letters, a string of Cyrillic letters (two bytes each in the program).
//
//   program line 8: "  writeln('привет', nachalo, yyy+1)"
//   source line 8:  "writeln('привет', начало, bad)"
const char* const kSource =
    "@ @d bad == yyy+1\n"
    "@ @p\n"
    "program p;\n"
    "begin\n"
    "  @<Show@>\n"
    "end.\n"
    "@ @<Show@>=\n"
    "writeln('привет', начало, bad)\n";

TEST(LineMap, EveryProgramLineAndItsPieces) {
  Folder f;
  write_file(f.path / "prog.qev", kSource);
  ASSERT_EQ(f.run("LC_ALL=C.UTF-8 " + kPas + " prog.qev nul prog.pas </dev/null >/dev/null"), 0);
  EXPECT_EQ(read_file(f.path / "prog.pas"),
            "{ Написано rivizi-pas из prog.qev }\n"
            "{ Имена латиницей:\n"
            "  начало = nachalo }\n"
            "{ 2 }\n"
            "program p;\n"
            "begin\n"
            "  { 3: Show }\n"
            "  writeln('привет', nachalo, yyy+1)\n"
            "end.\n");
  // Line 8: from column 3 the source line 8 (column 1); the comma after
  // the longer new name shifts by one more; the macro's text from line 1,
  // column 13, used at line 8; the parenthesis after it, shifted by two
  // more.
  EXPECT_EQ(read_file(f.path / "prog.map"),
            "rivizi-pas-map\t1\n"
            "program\tprog.pas\tutf-8\n"
            "file\t1\tprog.qev\n"
            "module\t3\tShow\n"
            "name\tnachalo\tначало\n"
            "line\t1\t1\t0\t0\t0\t0\t0\t0\n"
            "line\t2\t1\t0\t0\t0\t0\t0\t0\n"
            "line\t3\t1\t0\t0\t0\t0\t0\t0\n"
            "line\t4\t1\t0\t0\t0\t2\t0\t0\n"
            "line\t5\t1\t1\t3\t1\t2\t0\t0\n"
            "line\t6\t1\t1\t4\t1\t2\t0\t0\n"
            "line\t7\t1\t0\t0\t0\t3\t1\t5\n"
            "line\t8\t3\t1\t8\t1\t3\t0\t0\t28\t1\t8\t25\t3\t0\t0\t30\t1\t1\t13\t1\t1\t8\t35\t1\t8\t30\t3\t0\t0\n"
            "line\t9\t1\t1\t6\t1\t2\t0\t0\n");
}

// A program and a map of many times the piece either is written in as it
// is made: both whole and in order.  Source line k is program line k+1
// (after the header and the part's comment), each from its column 1.
TEST(LineMap, ALongProgramAndItsMapWhole) {
  const int kLines = 20000;
  std::string source = "@ @p\nprogram p;\nbegin\n";
  std::string program = "{ Написано rivizi-pas из prog.qev }\n{ 1 }\nprogram p;\nbegin\n";
  std::string map = "rivizi-pas-map\t1\nprogram\tprog.pas\tutf-8\nfile\t1\tprog.qev\n"
                    "line\t1\t1\t0\t0\t0\t0\t0\t0\nline\t2\t1\t0\t0\t0\t1\t0\t0\n";
  for (int k = 2; k <= kLines + 4; ++k) {
    const std::string text = k == 2 ? "program p;" : k == 3 ? "begin" : k == kLines + 4 ? "end." : "x := 1;";
    if (k > 3) {
      source += text + "\n";
      program += text + "\n";
    }
    map += "line\t" + std::to_string(k + 1) + "\t1\t1\t" + std::to_string(k) + "\t1\t1\t0\t0\n";
  }
  Folder f;
  write_file(f.path / "prog.qev", source);
  ASSERT_EQ(f.run("LC_ALL=C.UTF-8 " + kPas + " prog.qev nul prog.pas </dev/null >/dev/null"), 0);
  EXPECT_EQ(read_file(f.path / "prog.pas"), program);
  EXPECT_EQ(read_file(f.path / "prog.map"), map);
}

struct AtCase {
  const char* name;
  const char* in;
  const char* out;  // nullptr: passes unchanged
};

// Positions in the program in every form Free Pascal writes them, and what
// must pass unchanged.  Program columns are bytes ("привет" is twelve).
const std::vector<AtCase>& at_cases() {
  static const std::vector<AtCase> all = {
      {"cyrillic_name_after_cyrillic_string", "prog.pas(8,27) Error: Identifier not found \"nachalo\"",
       "prog.qev:8:19: раздел 3: <Show> Error: Identifier not found \"начало\""},
      {"macro_text", "prog.pas(8,36) Error: Identifier not found \"yyy\"",
       "prog.qev:1:13: раздел 1 (макрос раскрыт в prog.qev:8) Error: Identifier not found \"yyy\""},
      {"after_the_macro", "prog.pas(8,41) Error: x", "prog.qev:8:30: раздел 3: <Show> Error: x"},
      {"no_column", "prog.pas(9) Fatal: There were 1 errors compiling module, stopping",
       "prog.qev:6: раздел 2 Fatal: There were 1 errors compiling module, stopping"},
      {"backtrace", "  $0000000000401105  NACHALO,  line 8 of prog.pas",
       "  $0000000000401105  начало,  prog.qev:8: раздел 3: <Show>"},
      {"windows_path_and_case", "C:\\work\\PROG.PAS(5,1) Error: Illegal expression",
       "prog.qev:3:1: раздел 2 Error: Illegal expression"},
      {"unix_path", "/home/u/prog.pas(9,4) Fatal: Syntax error", "prog.qev:6:4: раздел 2 Fatal: Syntax error"},
      {"two_in_a_line", "prog.pas(5,1) and prog.pas(6,1)", "prog.qev:3:1: раздел 2 and prog.qev:4:1: раздел 2"},
      {"other_program", "myprog.pas(8,3) Error: nachalo", nullptr},
      {"other_extension", "prog.pass(8,3) Error: x", nullptr},
      {"beyond_the_program", "prog.pas(99,1) Error: x", nullptr},
      {"a_line_rivizi_pas_wrote", "prog.pas(7,3) Note: nachalo", nullptr},
      {"no_position", "Compiling prog.pas", nullptr},
      {"names_only_where_a_position_is", "nachalo is a name", nullptr},
  };
  return all;
}

class At : public testing::TestWithParam<AtCase> {};

TEST_P(At, Rewrites) {
  const AtCase& c = GetParam();
  Folder f;
  write_file(f.path / "prog.qev", kSource);
  ASSERT_EQ(f.run("LC_ALL=C.UTF-8 " + kPas + " prog.qev nul prog.pas </dev/null >/dev/null"), 0);
  write_file(f.path / "in.txt", std::string(c.in) + "\nnext line\n");
  EXPECT_EQ(f.run("LC_ALL=C.UTF-8 " + kPas + " --at prog <in.txt >out.txt 2>err.txt"), 0);
  EXPECT_EQ(read_file(f.path / "out.txt"), std::string(c.out != nullptr ? c.out : c.in) + "\nnext line\n");
  EXPECT_EQ(read_file(f.path / "err.txt"), "");
}

INSTANTIATE_TEST_SUITE_P(Table, At, testing::ValuesIn(at_cases()),
                         [](const testing::TestParamInfo<AtCase>& info) { return std::string(info.param.name); });

// The classic console gets the inserted text in code page 866; the text
// around it passes as it came; the last line without its line end stays
// so.
TEST(AtConsole, ClassicConsoleAndTheLastLine) {
  Folder f;
  write_file(f.path / "prog.qev", kSource);
  ASSERT_EQ(f.run("LC_ALL=C.UTF-8 " + kPas + " prog.qev nul prog.pas </dev/null >/dev/null"), 0);
  write_file(f.path / "in.txt", "привет prog.pas(5,1) x");
  EXPECT_EQ(f.run("LC_ALL=C " + kPas + " --at prog.pas <in.txt >out.txt"), 0);
  EXPECT_EQ(read_file(f.path / "out.txt"), "привет " + encoding::utf8_to_cp866("prog.qev:3:1: раздел 2") + " x");
}

// A line begun and nothing more for a while (a program's prompt) is shown
// at once; the rest of the line follows it.
TEST(AtConsole, APromptIsShownWithoutWaitingForItsLine) {
  Folder f;
  write_file(f.path / "prog.qev", kSource);
  ASSERT_EQ(f.run("LC_ALL=C.UTF-8 " + kPas + " prog.qev nul prog.pas </dev/null >/dev/null"), 0);
  EXPECT_EQ(f.run("{ (printf 'Число: '; sleep 3; printf '5 prog.pas(5,1)\\n') | LC_ALL=C.UTF-8 " + kPas +
                  " --at prog >out.txt & sleep 1.5; cp out.txt early.txt; wait; }"),
            0);
  EXPECT_EQ(read_file(f.path / "early.txt"), "Число: ");
  EXPECT_EQ(read_file(f.path / "out.txt"), "Число: 5 prog.qev:3:1: раздел 2\n");
}

TEST(AtConsole, NoMapPassesEverythingWithAMessage) {
  Folder f;
  write_file(f.path / "in.txt", "prog.pas(5,1) x\n");
  EXPECT_EQ(f.run("LC_ALL=C.UTF-8 " + kPas + " --at prog <in.txt >out.txt"), 12);
  EXPECT_EQ(read_file(f.path / "out.txt"),
            "! Не удаётся прочитать карту строк prog.map: сообщения остаются как есть\nprog.pas(5,1) x\n");
}

struct CompilerCase {
  const char* name;
  const char* source;
  const char* change;  // nullptr: none
  const char* messages;
};

// Errors planted where a program line comes from afar, as Free Pascal
// reports them.
const std::vector<CompilerCase>& compiler_cases() {
  static const std::vector<CompilerCase> all = {
      {"named_module_defined_in_two_places",
       "@ @p\nprogram p;\nbegin\n  @<A@>\nend.\n@ @<A@>=\nwriteln(1);\n@ @<A@>=\nwriteln(zzz)\n", nullptr,
       "prog.qev:9:9: раздел 3: <A> Error: Identifier not found \"zzz\"\n"},
      {"macro_text_used_in_another_module",
       "@ @d bad == yyy+1\n@ @p\nprogram p;\nvar x: integer;\nbegin\n  x := bad\nend.\n", nullptr,
       "prog.qev:1:13: раздел 1 (макрос раскрыт в prog.qev:6) Error: Identifier not found \"yyy\"\n"},
      {"code_from_the_change_file", "@ @p\nprogram p;\nbegin\n  writeln(1)\nend.\n",
       "@x\n  writeln(1)\n@y\n  writeln(www)\n@z\n",
       "prog.chg:4:11: раздел 1 Error: Identifier not found \"www\"\n"},
      {"cyrillic_identifier", "@ @p\nprogram p;\nbegin\n  writeln('привет', начало)\nend.\n", nullptr,
       "prog.qev:4:21: раздел 1 Error: Identifier not found \"начало\"\n"},
  };
  return all;
}

class Compiler : public testing::TestWithParam<CompilerCase> {};

TEST_P(Compiler, MessagesAtTheSource) {
  NEED_FPC();
  const CompilerCase& c = GetParam();
  Folder f;
  write_file(f.path / "prog.qev", c.source);
  std::string names = "prog.qev";
  if (c.change != nullptr) {
    write_file(f.path / "prog.chg", c.change);
    names += " prog.chg";
  }
  EXPECT_EQ(f.run("LC_ALL=C.UTF-8 " + kPas + " --fpc " + names + " </dev/null >out.txt 2>&1"), 1);
  EXPECT_EQ(source_lines(read_file(f.path / "out.txt")), c.messages);
  // The same through the filter.
  EXPECT_EQ(f.run("fpc prog.pas 2>&1 | LC_ALL=C.UTF-8 " + kPas + " --at prog >piped.txt"), 0);
  EXPECT_EQ(source_lines(read_file(f.path / "piped.txt")), c.messages);
}

INSTANTIATE_TEST_SUITE_P(Table, Compiler, testing::ValuesIn(compiler_cases()),
                         [](const testing::TestParamInfo<CompilerCase>& info) { return std::string(info.param.name); });

struct RunTimeCase {
  const char* name;
  const char* options;  // for --fpc=
  const char* source;
  int status;           // of the program: its run-time error
  const char* backtrace;  // the lines naming the source, without their addresses
};

const std::vector<RunTimeCase>& run_time_cases() {
  static const std::vector<RunTimeCase> all = {
      {"range_check", "-Cr",
       "@ @p\nprogram p;\nvar a: array[1..3] of integer;\n  i: integer;\nbegin\n  i := 5;\n  @<Store@>;\n"
       "  writeln(a[1])\nend.\n@ @<Store@>=\na[i] := 1\n",
       201, "main,  prog.qev:11: раздел 2: <Store>\n"},
      {"division_by_zero", "",
       "@ @p\nprogram p;\nvar z: integer;\n@<Divide@>\nbegin\n  z := 0;\n  делить(z)\nend.\n@ @<Divide@>=\n"
       "procedure делить(d: integer);\nbegin\n  writeln(10 div d)\nend;\n",
       200, "делить,  prog.qev:12: раздел 2: <Divide>\nmain,  prog.qev:7: раздел 1\n"},
  };
  return all;
}

class RunTime : public testing::TestWithParam<RunTimeCase> {};

TEST_P(RunTime, BacktraceNamesTheSourceLines) {
  NEED_FPC();
  const RunTimeCase& c = GetParam();
  Folder f;
  write_file(f.path / "prog.qev", c.source);
  ASSERT_EQ(f.run("LC_ALL=C.UTF-8 " + kPas + " --fpc=" + std::string(c.options) +
                  " prog.qev </dev/null >build.txt 2>&1"),
            0)
      << read_file(f.path / "build.txt");
  EXPECT_EQ(f.run("./prog >run.txt 2>&1"), c.status);
  EXPECT_EQ(f.run("LC_ALL=C.UTF-8 " + kPas + " --at prog <run.txt >rewritten.txt"), 0);
  const std::regex address("^ *\\$[0-9A-Fa-f]+ +");
  std::string lines;
  for (std::istringstream in(source_lines(read_file(f.path / "rewritten.txt"))); !in.eof();) {
    std::string line;
    if (std::getline(in, line)) lines += std::regex_replace(line, address, "") + "\n";
  }
  EXPECT_EQ(lines, c.backtrace) << read_file(f.path / "run.txt");
}

INSTANTIATE_TEST_SUITE_P(Table, RunTime, testing::ValuesIn(run_time_cases()),
                         [](const testing::TestParamInfo<RunTimeCase>& info) { return std::string(info.param.name); });

// Without fpc: the program is written, the message says why nothing was
// compiled, the status is 14.
TEST(CompilerMissing, MessageAndStatus) {
  Folder f;
  write_file(f.path / "prog.qev", "@ @p\nbegin end.\n");
  EXPECT_EQ(f.run("PATH=/nonexistent LC_ALL=C.UTF-8 " + kPas + " --fpc prog.qev </dev/null >out.txt 2>&1"), 14);
  const std::string out = read_file(f.path / "out.txt");
  EXPECT_NE(out.find("(Ошибок не найдено.)\n! Компилятор Free Pascal (fpc) не найден в PATH: программа prog.pas "
                     "записана, но не скомпилирована\n"),
            std::string::npos)
      << out;
  EXPECT_TRUE(fs::exists(f.path / "prog.pas"));
}

}  // namespace
