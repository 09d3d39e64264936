// The way back: an edited program carried into the source as a change
// file.  One source with a change file; a table of edits of the program it
// gives, each with the exact change file --back must write (worked out by
// hand from the source below) and, where everything is carried back, the
// round trip: the source with the new change file gives the edited
// program again, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program_files.h"

namespace {

using program_test::Folder;

const std::string kPas = "LC_ALL=C.UTF-8 '" RIVIZI_PAS_BINARY "'";

// Lines 1-18.  Module 1 holds the macros and the program, modules 2 and 3
// the two parts of <Count>; twice is used in two program lines.
const char* const kSource =
    "@ @d twice(#) == (#)*2\n"
    "@d макс = 10\n"
    "@p\n"
    "program p;\n"
    "var x, y, счёт: integer;\n"
    "begin\n"
    "  x := макс;\n"
    "  @<Count@>;\n"
    "  y := twice(x);\n"
    "  x := x - y;\n"
    "  writeln(x, y)\n"
    "end.\n"
    "@ @<Count@>=\n"
    "счёт := 1;\n"
    "x := x + 1\n"
    "@ @<Count@>=\n"
    "y := twice(2);\n"
    "y := y + 1\n";

const char* const kGroup = "@x\n  writeln(x, y)\n@y\n  writeln(x, y, счёт)\n@z\n";

// The program they give, line by line (line 1 names the files).
const char* const kProgram[] = {
    "{ Написано rivizi-pas из prog.qev и prog.chg }",
    "{ Имена латиницей:",
    "  счёт = schet }",
    "{ 1 }",
    "program p;",
    "var x, y, schet: integer;",
    "begin",
    "  x := 10;",
    "  { 2: Count }",
    "  schet := 1;",
    "  x := x + 1",
    "  { 3: Count }",
    "  y := (2)*2;",
    "  y := y + 1;",
    "  y := (x)*2;",
    "  x := x - y;",
    "  writeln(x, y, schet)",
    "end.",
};

struct Edit {
  int line;          // of the program, from 1
  int remove;        // lines taken away there
  std::vector<std::string> insert;  // lines put there
};

struct Case {
  const char* name;
  std::vector<Edit> edits;  // from the last line up
  const char* change;       // the new change file
  int status;
  const char* messages;     // what --back says
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"changed_line_in_a_module", {{11, 1, {"  x := x + 3"}}},
       "@x\n  writeln(x, y)\n@y\n  writeln(x, y, счёт)\n@z\n@x\nx := x + 1\n@y\nx := x + 3\n@z\n", 0, ""},
      {"new_line", {{11, 0, {"  x := 0;"}}},
       "@x\n  writeln(x, y)\n@y\n  writeln(x, y, счёт)\n@z\n@x\nсчёт := 1;\n@y\nсчёт := 1;\nx := 0;\n@z\n", 0, ""},
      {"new_line_after_a_module", {{15, 0, {"  y := 0;"}}},
       "@x\n  @<Count@>;\n@y\n  @<Count@>;\n  y := 0;\n@z\n@x\n  writeln(x, y)\n@y\n  writeln(x, y, счёт)\n@z\n", 0, ""},
      {"deleted_line", {{11, 1, {}}},
       "@x\n  writeln(x, y)\n@y\n  writeln(x, y, счёт)\n@z\n@x\nx := x + 1\n@y\n@z\n", 0, ""},
      {"line_of_the_second_place_of_a_module", {{14, 1, {"  y := y + 5;"}}},
       "@x\n  writeln(x, y)\n@y\n  writeln(x, y, счёт)\n@z\n@x\ny := y + 1\n@y\ny := y + 5\n@z\n", 0, ""},
      {"beside_a_line_a_group_replaces", {{16, 1, {"  x := x + y;"}}},
       "@x\n  x := x - y;\n@y\n  x := x + y;\n@z\n@x\n  writeln(x, y)\n@y\n  writeln(x, y, счёт)\n@z\n", 0, ""},
      {"line_a_group_gives", {{17, 1, {"  writeln(x, y, schet, 0)"}}},
       "@x\n  writeln(x, y)\n@y\n  writeln(x, y, счёт, 0)\n@z\n", 0, ""},
      {"cyrillic_name", {{10, 1, {"  schet := schet + 1;"}}},
       "@x\n  writeln(x, y)\n@y\n  writeln(x, y, счёт)\n@z\n@x\nсчёт := 1;\n@y\nсчёт := счёт + 1;\n@z\n", 0, ""},
      {"numeric_macro_kept", {{8, 1, {"  x := 10 + y;"}}},
       "@x\n  x := макс;\n@y\n  x := макс + y;\n@z\n@x\n  writeln(x, y)\n@y\n  writeln(x, y, счёт)\n@z\n", 0, ""},
      {"two_stretches_in_source_order", {{16, 1, {"  x := x + y;"}}, {11, 1, {"  x := x + 3"}}},
       "@x\n  x := x - y;\n@y\n  x := x + y;\n@z\n@x\n  writeln(x, y)\n@y\n  writeln(x, y, счёт)\n@z\n"
       "@x\nx := x + 1\n@y\nx := x + 3\n@z\n",
       0, ""},
      {"inside_a_macro_used_twice", {{15, 1, {"  y := (x)*3;"}}}, kGroup, 1,
       "! Правка не перенесена: строка программы 15 (prog.qev:9, prog.qev:1): этот текст написан в программе "
       "больше одного раза\n"},
      {"refused_and_carried", {{15, 1, {"  y := (x)*3;"}}, {11, 1, {"  x := x + 3"}}},
       "@x\n  writeln(x, y)\n@y\n  writeln(x, y, счёт)\n@z\n@x\nx := x + 1\n@y\nx := x + 3\n@z\n", 1,
       "! Правка не перенесена: строка программы 15 (prog.qev:9, prog.qev:1): этот текст написан в программе "
       "больше одного раза\n"},
      {"a_line_rivizi_pas_wrote", {{12, 1, {"  { 3: Counting }"}}}, kGroup, 1,
       "! Правка не перенесена: строка программы 12: строку написал сам rivizi-pas\n"},
  };
  return all;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

class Back : public testing::TestWithParam<Case> {};

TEST_P(Back, ChangeFileAndRoundTrip) {
  const Case& c = GetParam();
  const Folder f;
  f.write("prog.qev", kSource);
  f.write("prog.chg", kGroup);
  ASSERT_EQ(f.run(kPas + " prog.qev prog.chg prog.pas </dev/null >/dev/null"), 0);
  std::vector<std::string> program(std::begin(kProgram), std::end(kProgram));
  ASSERT_EQ(f.read("prog.pas"), joined(program));
  for (const Edit& e : c.edits) {
    program.erase(program.begin() + e.line - 1, program.begin() + e.line - 1 + e.remove);
    program.insert(program.begin() + e.line - 1, e.insert.begin(), e.insert.end());
  }
  f.write("prog.pas", joined(program));
  const std::string before = f.read("prog.qev") + f.read("prog.chg") + f.read("prog.pas");

  EXPECT_EQ(f.run(kPas + " --back prog.qev prog.chg prog.pas new.chg </dev/null >console.txt 2>&1"), c.status);
  EXPECT_EQ(f.read("console.txt"), c.messages);
  EXPECT_EQ(f.read("new.chg"), c.change);
  EXPECT_EQ(f.read("prog.qev") + f.read("prog.chg") + f.read("prog.pas"), before);
  // Nothing left behind but the new change file.
  int files = 0;
  for (const auto& f : std::filesystem::directory_iterator(f.path)) files += f.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 6);  // source, change file, program, its map, console, new change file
  if (c.status == 0) {
    ASSERT_EQ(f.run(kPas + " prog.qev new.chg round.pas </dev/null >/dev/null"), 0);
    program[0] = "{ Написано rivizi-pas из prog.qev и new.chg }";
    EXPECT_EQ(f.read("round.pas"), joined(program));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Back, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Without a change file in use ("nul"), the new one holds the new groups
// alone; a command line without its four names is refused.
TEST(BackCommand, NoChangeFileAndUsage) {
  const Folder f;
  f.write("prog.qev", "@ @p\nprogram p;\nbegin\n  writeln(1)\nend.\n");
  ASSERT_EQ(f.run(kPas + " prog.qev nul prog.pas </dev/null >/dev/null"), 0);
  f.write("prog.pas", "{ Написано rivizi-pas из prog.qev }\n{ 1 }\nprogram p;\nbegin\n  writeln(2)\nend.\n");
  EXPECT_EQ(f.run(kPas + " --back prog.qev nul prog.pas new.chg >console.txt"), 0);
  EXPECT_EQ(f.read("new.chg"), "@x\n  writeln(1)\n@y\n  writeln(2)\n@z\n");
  EXPECT_EQ(f.run(kPas + " --back prog.qev nul prog.pas >console.txt"), 64);
  EXPECT_EQ(f.read("console.txt"),
            "! Для --back нужны исходный текст, файл изменений, программа и новый файл изменений\n"
            "Подробнее: rivizi-pas --help\n");
}

// A source line that gives two program lines ("@\\"): an edit in each is
// put in its own stretch of the line; an edit inside a module used twice is
// refused for what it is.
TEST(BackCommand, OneSourceLineTwoProgramLines) {
  const Folder f;
  f.write("prog.qev", "@ @p\nprogram p;\nbegin\n  x := 1;@\\ y := 2;\n  @<A@>;\n  @<A@>\nend.\n@ @<A@>=\nz := 0\n");
  ASSERT_EQ(f.run(kPas + " prog.qev nul prog.pas </dev/null >/dev/null"), 0);
  const std::string head = "{ Написано rivizi-pas из prog.qev }\n{ 1 }\nprogram p;\nbegin\n";
  ASSERT_EQ(f.read("prog.pas"), head + "  x := 1;\n  y := 2;\n  { 2: A }\n  z := 0;\n  { 2: A }\n  z := 0\nend.\n");
  f.write("both.pas", head + "  x := 1; w := 0;\n  y := 3;\n  { 2: A }\n  z := 0;\n  { 2: A }\n  z := 0\nend.\n");
  EXPECT_EQ(f.run(kPas + " --back prog.qev nul both.pas both.chg >console.txt"), 0);
  EXPECT_EQ(f.read("both.chg"), "@x\n  x := 1;@\\ y := 2;\n@y\n  x := 1; w := 0;@\\ y := 3;\n@z\n");
  EXPECT_EQ(f.run(kPas + " prog.qev both.chg round.pas </dev/null >/dev/null"), 0);
  const std::string edited = f.read("both.pas");
  EXPECT_EQ(f.read("round.pas"), "{ Написано rivizi-pas из prog.qev и both.chg }" + edited.substr(edited.find('\n')));
  f.write("twice.pas", head + "  x := 1;\n  y := 2;\n  { 2: A }\n  z := 1;\n  { 2: A }\n  z := 0\nend.\n");
  EXPECT_EQ(f.run(kPas + " --back prog.qev nul twice.pas twice.chg >console.txt"), 1);
  EXPECT_EQ(f.read("console.txt"),
            "! Правка не перенесена: строка программы 8 (prog.qev:9, prog.qev:5): этот текст написан в программе "
            "больше одного раза\n");
}

// The new change file is tried before it is written: one that gives no
// program (the merge does not match lines read as assembler) is not
// written at all.
TEST(BackCommand, ChangeFileTriedFirst) {
  const Folder f;
  f.write("prog.qev", "@ @p\nprogram p;\nbegin end.\n@ @a\nfunction f: integer; assembler;\nasm\n        mov ax, 1\nend;\n");
  ASSERT_EQ(f.run(kPas + " prog.qev nul prog.pas </dev/null >/dev/null"), 0);
  f.write("asm.pas", "{ Написано rivizi-pas из prog.qev }\n{ 1 }\nprogram p;\nbegin end.\n{ 2 }\n"
                     "function f: integer; assembler;\nasm\n        mov ax, 2\nend;\n");
  EXPECT_EQ(f.run(kPas + " --back prog.qev nul asm.pas asm.chg >console.txt"), 2);
  EXPECT_EQ(f.read("console.txt"),
            "! С новым файлом изменений исходный текст не даёт программы (так бывает с правкой в строках "
            "ассемблера): файл изменений не записан\n");
  EXPECT_FALSE(std::filesystem::exists(f.path / "asm.chg"));
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(f.path)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 5);  // source, program, its map, the edited program, console
}

// In a program with a string pool a double-quoted string is a number: an
// edit of the number is refused, an edit beside it keeps the string.
TEST(BackCommand, PoolNumbers) {
  const Folder f;
  f.write("prog.qev", "@ @p\nprogram p;\nbegin\n  writeln(\"abc\", 1);\n  writeln(@$)\nend.\n");
  ASSERT_EQ(f.run(kPas + " prog.qev nul prog.pas </dev/null >/dev/null"), 0);
  const std::string head = "{ Написано rivizi-pas из prog.qev }\n{ 1 }\nprogram p;\nbegin\n";
  const std::string tail = "  writeln(4349955)\nend.\n";
  ASSERT_EQ(f.read("prog.pas"), head + "  writeln(256, 1);\n" + tail);
  f.write("number.pas", head + "  writeln(257, 1);\n" + tail);
  EXPECT_EQ(f.run(kPas + " --back prog.qev nul number.pas number.chg >console.txt"), 1);
  EXPECT_EQ(f.read("console.txt"),
            "! Правка не перенесена: строка программы 5 (prog.qev:4): правка задевает строку пула "
            "(её номер не переносится)\n");
  EXPECT_EQ(f.read("number.chg"), "");
  f.write("beside.pas", head + "  writeln(256, 2);\n" + tail);
  EXPECT_EQ(f.run(kPas + " --back prog.qev nul beside.pas beside.chg >console.txt"), 0);
  EXPECT_EQ(f.read("beside.chg"), "@x\n  writeln(\"abc\", 1);\n@y\n  writeln(\"abc\", 2);\n@z\n");
  EXPECT_EQ(f.run(kPas + " prog.qev beside.chg round.pas </dev/null >/dev/null"), 0);
  EXPECT_EQ(f.read("round.pas"),
            "{ Написано rivizi-pas из prog.qev и beside.chg }\n{ 1 }\nprogram p;\nbegin\n  writeln(256, 2);\n" + tail);
}

}  // namespace
