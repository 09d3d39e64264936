// The cross-reference pass over small sources: modules counted and starred
// ones shown, what is recorded for identifiers, index entries and module
// names, format definitions, changed modules, the module-name check, and
// the limit on module numbers.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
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
#include "scanner/scanner.h"
#include "support/cp866.h"

namespace {

constexpr int D = 10240;  // the definition mark

class PhaseOneTest : public testing::Test {
 protected:
  void SetUp() override {
    START_FROM_SCRATCH(true);
    INPUT_FROZEN = false;
    FCHANGE_FILE = false;
    CHANGE_PENDING = false;
    MODULE_COUNT = 0;
    // Stale marks must be overwritten by the pass.
    std::fill(std::begin(CHANGED_MODULE), std::end(CHANGED_MODULE), true);
    source_ = testing::TempDir() + std::to_string(getpid()) + "_phase_one_source.qev";
    change_ = testing::TempDir() + std::to_string(getpid()) + "_phase_one_source.chg";
    console_ = testing::TempDir() + std::to_string(getpid()) + "_phase_one_console.txt";
  }

  void TearDown() override {
    std::fill(std::begin(CHANGED_MODULE), std::end(CHANGED_MODULE), false);
    ASM_ALL = false;
    SCANNING_HEX = false;
    PHASE_ONE = false;
    HISTORY = HIST_CLEAN;
  }

  static void SetName(FILE_NAME& n, const std::string& path) {
    n.LEN = static_cast<int>(path.size());
    path.copy(n.TEXT, path.size());
    n.TEXT[path.size()] = '\0';
  }

  void Files(const std::string& qev, const std::string* chg = nullptr) {
    std::ofstream(source_, std::ios::binary) << qev;
    SetName(TQEV_FILE, source_);
    FCHANGE_FILE = chg != nullptr;
    if (chg != nullptr) {
      std::ofstream(change_, std::ios::binary) << *chg;
      SetName(TCHANGE_FILE, change_);
    }
  }

  // Runs the pass over qev (and chg) and returns what it wrote on the
  // console.
  std::string Run(const std::string& qev, const std::string* chg = nullptr) {
    Files(qev, chg);
    CONSOLE_FLUSH();
    testing::internal::CaptureStdout();
    PHASE_I();
    CONSOLE_FLUSH();
    return testing::internal::GetCapturedStdout();
  }

  // The number of an existing name; the test fails if the pass never made it.
  static int Name(std::string_view text, int ilk = ILK_NORMAL) {
    int before = NAME_PTR;
    for (size_t i = 0; i < text.size(); ++i) BUFFER[1 + i] = static_cast<ASCII_CODE>(text[i]);
    ID_FIRST = 1;
    ID_LOC = 1 + static_cast<int>(text.size());
    BUFFER[ID_LOC] = ' ';
    int p = ID_LOOKUP(ilk);
    EXPECT_EQ(NAME_PTR, before) << "no name " << text << " of class " << ilk;
    return p;
  }
  static int Module(std::string_view text) {
    int before = NAME_PTR;
    for (size_t i = 0; i < text.size(); ++i) MOD_TEXT[1 + i] = static_cast<ASCII_CODE>(text[i]);
    int p = MOD_LOOKUP(static_cast<int>(text.size()));
    EXPECT_EQ(NAME_PTR, before) << "no module name " << text;
    return p;
  }

  static std::vector<int> List(int p) {
    std::vector<int> out;
    for (int q = XREF[p]; q != 0 && out.size() < 100; q = XMEM[q].XLINK_FIELD)
      out.push_back(XMEM[q].NUM_FIELD);
    return out;
  }
  using L = std::vector<int>;

  std::string source_, change_, console_;
};

TEST_F(PhaseOneTest, InputWithoutModulesCountsNone) {
  std::string out = Run("just limbo text @a and @x codes\nno module starts here @\" either\n");
  EXPECT_EQ(out, "");
  EXPECT_EQ(MODULE_COUNT, 0);
  EXPECT_FALSE(CHANGE_EXISTS);
  EXPECT_FALSE(CHANGED_MODULE[0]);
  EXPECT_FALSE(PHASE_ONE);
  EXPECT_EQ(XREF_PTR, 0);
  EXPECT_EQ(NAME_PTR, 42);
}

TEST_F(PhaseOneTest, StarredModulesAreShownWithTheirNumbers) {
  std::string src = "Limbo.\n";
  for (int m = 1; m <= 12; ++m)
    src += (m == 1 || m == 5 || m == 12 ? "@* Title " : "@ Module ") + std::to_string(m) + ".\n";
  std::string out = Run(src);
  EXPECT_EQ(out, "*1*5*12");
  EXPECT_EQ(MODULE_COUNT, 12);
  EXPECT_EQ(HISTORY, HIST_CLEAN);
}

TEST_F(PhaseOneTest, DefinitionsAndFormatDefinitions) {
  std::string out = Run(
      "@ Doc.\n"
      "@f foo == begin\n"
      "@d max == 100\n"
      "@p foo\n"
      "@ @p foo max begin\n");
  EXPECT_EQ(out, "");
  EXPECT_EQ(MODULE_COUNT, 2);
  int foo = Name("foo");
  int begin = Name("begin");
  int max = Name("max");
  EXPECT_EQ(begin, 3);
  // foo now behaves like begin: its later uses are not recorded.
  EXPECT_EQ(ILK[foo], ILK_BEGIN);
  EXPECT_EQ(ILK[begin], ILK_BEGIN);
  EXPECT_EQ(List(foo), (L{1 + D}));
  // The format definition records a use of begin; the plain use in module 2
  // is not recorded, since begin is a reserved word.
  EXPECT_EQ(List(begin), (L{1}));
  EXPECT_EQ(List(max), (L{2, 1 + D}));
}

TEST_F(PhaseOneTest, FormatDefinitionOfAReservedWordAndOfOneLetterNames) {
  // "xclause" becomes an ordinary identifier like "x"; the one-letter right
  // side is not recorded, the left side is (as a definition).
  Run("@ @f xclause == x\n@f y == end\n@p xclause end\n");
  int xclause = Name("xclause");
  int x = Name("x");
  int y = Name("y");
  int end = Name("end");
  EXPECT_EQ(ILK[xclause], ILK_NORMAL);
  EXPECT_EQ(List(xclause), (L{1 + D}));
  EXPECT_EQ(List(x), L{});
  EXPECT_EQ(ILK[y], ILK_END);
  EXPECT_EQ(List(y), (L{1 + D}));
  EXPECT_EQ(List(end), (L{1}));
}

TEST_F(PhaseOneTest, ProcedureAndVarMarkTheNextNameAsDefinition) {
  Run("@ @p procedure pr; var aa, bb: tt;\n"
      "@ @p procedure p; var a, b: t; pr\n");
  EXPECT_EQ(List(Name("pr")), (L{2, 1 + D}));
  EXPECT_EQ(List(Name("aa")), (L{1 + D}));
  EXPECT_EQ(List(Name("bb")), (L{1}));
  EXPECT_EQ(List(Name("tt")), (L{1}));
  EXPECT_EQ(List(Name("p")), (L{2 + D}));
  EXPECT_EQ(List(Name("a")), (L{2 + D}));
  EXPECT_EQ(List(Name("b")), L{});
  EXPECT_EQ(List(Name("t")), L{});
  EXPECT_EQ(List(Name("procedure")), L{});
  EXPECT_EQ(List(Name("var")), L{});
}

TEST_F(PhaseOneTest, DocumentationRecordsPascalFragmentsAndIndexEntries) {
  Run("@ Text |xy| and @!|zz| and @^Roman@> @:User@> @.Type@> @!@^Def@> @tnot this@>.\n"
      "@ Again |xy|.\n");
  EXPECT_EQ(MODULE_COUNT, 2);
  EXPECT_EQ(List(Name("xy")), (L{2, 1}));
  EXPECT_EQ(List(Name("zz")), (L{1 + D}));
  int roman = Name("Roman", ILK_INDEX_ROMAN);
  int user = Name("User", ILK_INDEX_USER);
  int type = Name("Type", ILK_INDEX_TYPEWRITER);
  EXPECT_EQ(ILK[roman], 1);
  EXPECT_EQ(ILK[user], 2);
  EXPECT_EQ(ILK[type], 3);
  EXPECT_EQ(List(roman), (L{1}));
  EXPECT_EQ(List(user), (L{1}));
  EXPECT_EQ(List(type), (L{1}));
  EXPECT_EQ(List(Name("Def", ILK_INDEX_ROMAN)), (L{1 + D}));
  // xy, zz and the four entries; nothing for the "@t" text.
  EXPECT_EQ(NAME_PTR, 48);
}

TEST_F(PhaseOneTest, CommentsInCodeAreSkippedExceptTheirPascalFragments) {
  Run("@ @p x1 := 1; { note |y1| and {nested} |w1| } z1 @tfoo@> @d yy\n");
  EXPECT_EQ(MODULE_COUNT, 1);
  for (const char* name : {"x1", "y1", "w1", "z1", "yy"}) EXPECT_EQ(List(Name(name)), (L{1})) << name;
  // Nothing else was looked up.
  EXPECT_EQ(NAME_PTR, 47);
}

TEST_F(PhaseOneTest, ACommentLeftOpenEndsAtTheNextModule) {
  Run("@ @p x1 { open comment\n@ Next |y1|.\n");
  EXPECT_EQ(MODULE_COUNT, 2);
  EXPECT_EQ(List(Name("x1")), (L{1}));
  EXPECT_EQ(List(Name("y1")), (L{2}));
  EXPECT_EQ(NAME_PTR, 44);
}

TEST_F(PhaseOneTest, ModuleNamesAreRecordedAndCheckedInTreeOrder) {
  std::string out = Run(
      "@ First. @<Gamma@>= x1\n"
      "@ Second. @p @<Gamma@> @<Alpha@> @<Gamma@>\n"
      "@ Third. @<Beta@>=\n"
      "@ Fourth. @<Gamma@>= more\n"
      "@ Fifth. @p @<Mu@> @<Eta@> @<Tau@> @<Chi@>\n");
  EXPECT_EQ(MODULE_COUNT, 5);
  EXPECT_EQ(List(Module("Gamma")), (L{1 + D, 4 + D, 2, 2}));
  EXPECT_EQ(List(Module("Alpha")), (L{2}));
  EXPECT_EQ(List(Module("Beta")), (L{3 + D}));
  EXPECT_EQ(List(Module("Chi")), (L{5}));
  EXPECT_EQ(cp866_to_display(out), cp866_to_display(utf8_to_cp866(
                                       "\n! Ни где не определён: <Alpha>"
                                       "\n! Ни где не используется: <Beta>"
                                       "\n! Ни где не определён: <Chi>"
                                       "\n! Ни где не определён: <Eta>"
                                       "\n! Ни где не определён: <Mu>"
                                       "\n! Ни где не определён: <Tau>")));
  EXPECT_EQ(HISTORY, HIST_WARNING);
}

TEST_F(PhaseOneTest, ModuleCheckOfANameWithoutEntriesGivesBothWarnings) {
  std::string text = "Lone";
  for (size_t i = 0; i < text.size(); ++i) MOD_TEXT[1 + i] = static_cast<ASCII_CODE>(text[i]);
  MOD_LOOKUP(4);
  HISTORY = HIST_ERROR;
  CONSOLE_FLUSH();
  testing::internal::CaptureStdout();
  MOD_CHECK(ILK[0]);
  CONSOLE_FLUSH();
  EXPECT_EQ(cp866_to_display(testing::internal::GetCapturedStdout()),
            cp866_to_display(utf8_to_cp866("\n! Ни где не определён: <Lone>"
                                           "\n! Ни где не используется: <Lone>")));
  EXPECT_EQ(HISTORY, HIST_ERROR);  // warnings never lower it
}

TEST_F(PhaseOneTest, OverLongModuleNameIsReportedOnceInThePass) {
  // Defined in module 1 with 3*140+2 characters, used in module 2 by an
  // abbreviation: one warning, and no other message.
  std::string name(140, 'n');
  std::string out = Run("@ @<" + name + "\n" + name + "\n" + name + "@>=\n@ @p @<" +
                        name.substr(0, 30) + "...@>\n");
  EXPECT_EQ(cp866_to_display(out),
            cp866_to_display(utf8_to_cp866("\n! Имя раздела слишком длинное: ") +
                             std::string(25, 'n') + "..."));
  EXPECT_EQ(HISTORY, HIST_WARNING);
  EXPECT_EQ(MODULE_COUNT, 2);
}

TEST_F(PhaseOneTest, WithoutAChangeFileNoModuleIsMarked) {
  Run("@ One.\n@ Two.\n@ Three.\n");
  EXPECT_EQ(MODULE_COUNT, 3);
  EXPECT_FALSE(CHANGE_EXISTS);
  for (int m = 1; m <= 3; ++m) EXPECT_FALSE(CHANGED_MODULE[m]) << m;
}

TEST_F(PhaseOneTest, ChangedModulesAndTheLastModuleAreMarked) {
  const std::string chg = "@x\nline b\n@y\nline B\n@ Inserted.\n@z\n";
  Run("@ One.\nline a\n@ Two.\nline b\n@ Three.\nline c\n@ Four.\n", &chg);
  // One, Two (changed inside), Inserted (begins in the change file), Three,
  // Four (the last module, since some module changed).
  EXPECT_EQ(MODULE_COUNT, 5);
  EXPECT_TRUE(CHANGE_EXISTS);
  const bool expected[] = {false, false, true, true, false, true};
  for (int m = 1; m <= 5; ++m) EXPECT_EQ(CHANGED_MODULE[m], expected[m]) << m;
}

TEST_F(PhaseOneTest, ModuleNumbersEndAt1999) {
  std::string src;
  for (int m = 1; m <= 1999; ++m) src += "@ Module.\n";
  Run(src);
  EXPECT_EQ(MODULE_COUNT, 1999);

  src += "@ Module.\n";
  Files(src);
  CONSOLE_FLUSH();
  EXPECT_EXIT(
      {
        int fd = open(console_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        close(fd);
        PHASE_I();
      },
      testing::ExitedWithCode(3), "");
  std::ifstream in(console_, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string out = s.str();
  // Reported at the 2000th "@ " (line 2000, scanned up to the blank), with
  // the 41 reserved words in the name table: 88 bytes in bank 0, 98 in bank 1.
  const std::string head = utf8_to_cp866(
      "\n! Простите, вместимость номеров разделов превышена. (Строка.2000)\n@ \n  Module. \n"
      "Статистика использования памяти: 42 имён, 0 перекрёстных ссылок, 88+98 байтов;\n");
  const std::string tail = utf8_to_cp866("\n(Это была фатальная ошибка, мой друг.)\n");
  EXPECT_EQ(cp866_to_display(out.substr(0, head.size())), cp866_to_display(head));
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(cp866_to_display(out.substr(out.size() - tail.size())), cp866_to_display(tail));
}

TEST_F(PhaseOneTest, NextPassStartsOutsideAssemblerAndHexMode) {
  // The last module is an assembler part: "@a" leaves the assembler switch
  // on when the input ends.
  Run("Limbo line\n@ Doc.\n@a mov ax, bx\n  int 21h\n");
  EXPECT_EQ(MODULE_COUNT, 1);
  EXPECT_TRUE(ASM_ALL);
  SCANNING_HEX = true;
  RESET_INPUT();
  EXPECT_FALSE(ASM_ALL);
  EXPECT_FALSE(SCANNING_HEX);
  GET_LINE();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(BUFFER), static_cast<size_t>(LIMIT)),
            "Limbo line");

  // A second pass over the same input sees the same modules and names.
  int names = NAME_PTR;
  int refs = XREF_PTR;
  Run("Limbo line\n@ Doc.\n@a mov ax, bx\n  int 21h\n");
  EXPECT_EQ(MODULE_COUNT, 1);
  EXPECT_EQ(NAME_PTR, names);
  EXPECT_EQ(XREF_PTR, refs);
}

}  // namespace
