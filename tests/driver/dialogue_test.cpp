// The file dialogue of start-up: names from the command line or typed at the
// prompts, the extension rules, the code-page conversion of typed names,
// the missing-file messages, and the first characters of the document.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
using unit_helpers::name_of;

// Runs start-up inside a scratch folder, with standard input taken from a
// prepared text.
class DialogueTest : public testing::Test {
 protected:
  void SetUp() override {
    unit_helpers::reset_program_state();
    char* cwd = getcwd(nullptr, 0);
    old_cwd_ = cwd != nullptr ? cwd : "/";
    free(cwd);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    old_stdin_ = dup(0);
  }
  void TearDown() override {
    PAV_ABANDON();
    dup2(old_stdin_, 0);
    close(old_stdin_);
    if (chdir(old_cwd_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << old_cwd_;
  }

  void create(const std::vector<std::string>& files) {
    for (const auto& f : files) dir_.write(f, "@ x\n");
  }
  void answers(const std::string& bytes) {
    const std::string path = dir_.write(".answers", bytes);
    int fd = open(path.c_str(), O_RDONLY);
    dup2(fd, 0);
    close(fd);
  }
  static std::string start(const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    return capture_console([&] { INITIALIZE(static_cast<int>(argv.size()), argv.data()); });
  }

  unit_helpers::ScratchDir dir_;
  std::string old_cwd_;
  int old_stdin_ = -1;
};

struct NameCase {
  const char* what;
  std::vector<std::string> args;
  std::vector<std::string> files;  // files that exist
  std::string source;
  std::string change;  // empty: no change file
  std::string document;
};

TEST_F(DialogueTest, ExtensionRulesForNamesFromTheCommandLine) {
  const std::vector<NameCase> cases = {
      {"plain name gets .qev", {"prog", "nul"}, {"prog.qev"}, "prog.qev", "", "prog.pav"},
      {"extension in any case is kept", {"prog.QeV", "NUL"}, {"prog.QeV"}, "prog.QeV", "", "prog.pav"},
      {"other extension gets .qev", {"a.zi", "nUl"}, {"a.zi.qev"}, "a.zi.qev", "", "a.zi.pav"},
      {"four characters always get .qev", {".qev", "nul"}, {".qev.qev"}, ".qev.qev", "", ".qev.pav"},
      {"change file names the document", {"prog", "fix.chg"}, {"prog.qev", "fix.chg"}, "prog.qev", "fix.chg", "fix.pav"},
      {"change extension in any case", {"prog", "fix.CHG"}, {"prog.qev", "fix.CHG"}, "prog.qev", "fix.CHG", "fix.pav"},
      {"change name without extension", {"prog", "fixes"}, {"prog.qev", "fixes.chg"}, "prog.qev", "fixes.chg", "fixes.pav"},
      {"two-character change name", {"prog", "ab"}, {"prog.qev", "ab.chg"}, "prog.qev", "ab.chg", "ab.pav"},
      {"four-character change name", {"prog", "abcd"}, {"prog.qev", "abcd.chg"}, "prog.qev", "abcd.chg", "abcd.pav"},
      {"three-character change name is used as it is", {"prog", "abc"}, {"prog.qev", "abc"}, "prog.qev", "abc", "abc.pav"},
      {"empty change argument: none", {"prog", ""}, {"prog.qev"}, "prog.qev", "", "prog.pav"},
      {"third argument gets .pav", {"prog", "nul", "out"}, {"prog.qev"}, "prog.qev", "", "out.pav"},
      {"third argument's .PAV is kept", {"prog", "nul", "out.PAV"}, {"prog.qev"}, "prog.qev", "", "out.PAV"},
      {"third argument wins over the change name", {"prog", "fix.chg", "x"}, {"prog.qev", "fix.chg"}, "prog.qev", "fix.chg", "x.pav"},
      {"four-character output name gets .pav", {"prog", "nul", ".pav"}, {"prog.qev"}, "prog.qev", "", ".pav.pav"},
      {"further arguments are ignored", {"prog", "nul", "out", "more"}, {"prog.qev"}, "prog.qev", "", "out.pav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    unit_helpers::reset_program_state();
    create(c.files);
    unlink(c.document.c_str());
    EXPECT_EQ(start(c.args), "") << "no prompt and no message expected";
    EXPECT_EQ(name_of(TQEV_FILE), c.source);
    EXPECT_EQ(name_of(TCHANGE_FILE), c.change);
    EXPECT_EQ(FCHANGE_FILE, !c.change.empty());
    EXPECT_EQ(name_of(TPAV_FILE), c.document);
    EXPECT_EQ(HISTORY, HIST_CLEAN);
    PAV_CLOSE();
    EXPECT_EQ(access(c.document.c_str(), F_OK), 0) << "document not created";
  }
}

// When no file has the rule's name but the name as typed is a file, that
// file is read, and the document's default name is the name without its
// last extension; where the rule's name exists, it wins.
TEST_F(DialogueTest, NamesAsTypedWhenTheRulesNameIsNoFile) {
  ASSERT_EQ(mkdir(dir_.file("d.x").c_str(), 0777), 0);
  const std::vector<NameCase> cases = {
      {"source as typed", {"prog.web", "nul"}, {"prog.web"}, "prog.web", "", "prog.pav"},
      {"source and change file as typed", {"p2.web", "fix.ch"}, {"p2.web", "fix.ch"}, "p2.web", "fix.ch", "fix.pav"},
      {"change file as typed, source by the rule", {"p3", "fix3.ch"}, {"p3.qev", "fix3.ch"}, "p3.qev", "fix3.ch", "fix3.pav"},
      {"the rule's name wins where it exists", {"p4.web", "nul"}, {"p4.web", "p4.web.qev"}, "p4.web.qev", "", "p4.web.pav"},
      {"a name without extension", {"notes", "nul"}, {"notes"}, "notes", "", "notes.pav"},
      {"only the last extension goes", {"p5.tar.web", "nul"}, {"p5.tar.web"}, "p5.tar.web", "", "p5.tar.pav"},
      {"a dot in a folder's name is no extension", {"d.x/src", "nul"}, {"d.x/src"}, "d.x/src", "", "d.x/src.pav"},
      {"a name beginning with a dot keeps it", {".hidden", "nul"}, {".hidden"}, ".hidden", "", ".hidden.pav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    unit_helpers::reset_program_state();
    create(c.files);
    EXPECT_EQ(start(c.args), "") << "no prompt and no message expected";
    EXPECT_EQ(name_of(TQEV_FILE), c.source);
    EXPECT_EQ(name_of(TCHANGE_FILE), c.change);
    EXPECT_EQ(name_of(TPAV_FILE), c.document);
    EXPECT_EQ(HISTORY, HIST_CLEAN);
    PAV_ABANDON();
  }
  // A folder with the name as typed is not taken: the rule's name is
  // reported missing.
  ASSERT_EQ(mkdir(dir_.file("src.d").c_str(), 0777), 0);
  EXPECT_EQ(console_of_exit([] {
              const char* args[] = {"src.d", "nul"};
              INITIALIZE(2, args);
            }, HIST_NO_FILE).find(cp866("Файл src.d.qev не существует")) != std::string::npos, true);
}

// The document is created with its first 13 characters; the "c" waits in
// the output buffer, so the first line reads "\input rqevmac".
TEST_F(DialogueTest, TheDocumentBeginsWithTheInputLine) {
  create({"prog.qev"});
  start({"prog", "nul"});
  FINISH_LINE();
  PAV_CLOSE();
  EXPECT_EQ(dir_.read("prog.pav"), "\\input rqevmac\n");
}

TEST_F(DialogueTest, BothPromptsAppearEachAfterAnEmptyLine) {
  create({"prog.qev"});
  answers("prog\nnul\n");
  EXPECT_EQ(start({}), cp866("\nВведите имя qev-файла: \nВведите имя chg-файла: "));
  EXPECT_EQ(name_of(TQEV_FILE), "prog.qev");
  EXPECT_FALSE(FCHANGE_FILE);
  EXPECT_EQ(name_of(TPAV_FILE), "prog.pav");
}

TEST_F(DialogueTest, OneArgumentLeavesOnlyTheChangePrompt) {
  create({"prog.qev"});
  answers("NuL\n");
  EXPECT_EQ(start({"prog"}), cp866("\nВведите имя chg-файла: "));
  EXPECT_FALSE(FCHANGE_FILE);
  EXPECT_EQ(name_of(TCHANGE_FILE), "");
}

// Typed names arrive in code page 866 and are looked up in code page 1251;
// "ПРОГ" and "фикс" cover capitals and both blocks of small letters.
TEST_F(DialogueTest, TypedCyrillicNamesAreConvertedTo1251) {
  const std::string prog1251 = "\xCF\xD0\xCE\xC3";
  const std::string fix1251 = "\xF4\xE8\xEA\xF1";
  create({prog1251 + ".qev", fix1251 + ".chg"});
  answers(cp866("ПРОГ") + "\n" + cp866("фикс") + "\n");
  start({});
  EXPECT_EQ(name_of(TQEV_FILE), prog1251 + ".qev");
  EXPECT_EQ(name_of(TCHANGE_FILE), fix1251 + ".chg");
  EXPECT_TRUE(FCHANGE_FILE);
  EXPECT_EQ(name_of(TPAV_FILE), fix1251 + ".pav");
  EXPECT_EQ(HISTORY, HIST_CLEAN);
}

TEST_F(DialogueTest, CyrillicNamesOnTheCommandLineAreUsedUnconverted) {
  const std::string prog866 = cp866("ПРОГ");
  create({prog866 + ".qev"});
  EXPECT_EQ(start({prog866, "nul"}), "");
  EXPECT_EQ(name_of(TQEV_FILE), prog866 + ".qev");
  EXPECT_EQ(name_of(TPAV_FILE), prog866 + ".pav");
}

// A missing change file is an error, but the run goes on without it and
// the document is named after the source.
TEST_F(DialogueTest, MissingChangeFileIsReportedAndDropped) {
  create({"prog.qev"});
  EXPECT_EQ(start({"prog", "none"}), cp866("Файл none.chg не существует. Обработаю QEV без него.\n"));
  EXPECT_FALSE(FCHANGE_FILE);
  EXPECT_EQ(name_of(TCHANGE_FILE), "");
  EXPECT_EQ(name_of(TPAV_FILE), "prog.pav");
  EXPECT_EQ(HISTORY, HIST_ERROR);
}

TEST_F(DialogueTest, MissingTypedChangeFileIsShownInTheConsoleCodePage) {
  create({"prog.qev"});
  answers("prog\n" + cp866("фикс") + "\n");
  EXPECT_EQ(start({}), cp866("\nВведите имя qev-файла: \nВведите имя chg-файла: "
                             "Файл фикс.chg не существует. Обработаю QEV без него.\n"));
  EXPECT_EQ(HISTORY, HIST_ERROR);
}

// A missing source ends the run with status 11: banner, message (name in
// code page 866), statistics with all counters 0 as in a fresh process, and
// no verdict.
TEST_F(DialogueTest, MissingTypedSourceEndsTheRunWithStatusEleven) {
  answers(cp866("тест") + "\n");
  NAME_PTR = XREF_PTR = BYTE_PTR[0] = BYTE_PTR[1] = 0;
  MAX_SCR_PTR = MAX_TXT_PTR = MAX_TOK_PTR = MAX_STACK_PTR = MAX_SORT_PTR = 0;
  const std::string out = console_of_exit(
      [] {
        const char* none[] = {nullptr};
        INITIALIZE(0, none);
      },
      HIST_NO_FILE);
  EXPECT_EQ(out, cp866("\nВведите имя qev-файла: "
                       "Это RIVIZI, версия 0.9 (русская локализация SKORA, версия 4.4)\n"
                       "Русская локализация: разработчики RIVIZI\n"
                       "Файл тест.qev не существует\n"
                       "\nСтатистика использования памяти: 0 имён, 0 перекрёстных ссылок, 0+0 байтов;\n"
                       "потребовалось для разбора 0 кусочков, 0 текстов, 0 лексем, 0 уровней;\n"
                       "потребовалось для сортировки 0 уровней.\n"));
}

// After the three phases the driver looks at the change buffer: a group
// never matched is reported with the change file's line that waits there.
TEST_F(DialogueTest, AChangeGroupNeverMatchedIsReportedAtTheEnd) {
  dir_.write("prog.qev", "@ One.\n");
  dir_.write("fix.chg", "note\n@x\nnever\n@y\nX\n@z\n");
  const std::string out = console_of_exit(
      [] {
        const char* args[] = {"prog", "fix.chg"};
        RUN_RIVIZI(2, args);
      },
      HIST_ERROR);
  EXPECT_EQ(out, cp866("Это RIVIZI, версия 0.9 (русская локализация SKORA, версия 4.4)\n"
                       "Русская локализация: разработчики RIVIZI\n"
                       "\nЗапись выходного файла..."
                       "\nЗапись указателя...Готово.\n"
                       "\n! Запись файла изменений не соответствует входному файлу. (файл имзенений Строка.3)\n"
                       "never\n      "
                       "\nСтатистика использования памяти: 42 имён, 0 перекрёстных ссылок, 88+98 байтов;\n"
                       "потребовалось для разбора 0 кусочков, 1 текстов, 1 лексем, 0 уровней;\n"
                       "потребовалось для сортировки 0 уровней.\n"
                       "(Простите, но я думаю, нашёл что-то неправильное.)\n"));
  EXPECT_EQ(dir_.read("fix.pav"), "\\input rqevmac\n\n\\M1. One.\n\\fi\n\n\n\\inx\n\\fin\n\\con\n");
}

}  // namespace
