// Copying of text: the limbo and the documentation into the document, and
// the text of a comment into token memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/unit_helpers.h"
#include "input/input.h"
#include "output/output.h"
#include "scanner/scanner.h"
#include "translate/translate.h"

namespace {

using unit_helpers::capture_console;
using unit_helpers::console_of_exit;
using unit_helpers::cp866;
using unit_helpers::make_name;

class CopyTextTest : public testing::Test {
 protected:
  void SetUp() override { start(); }
  void TearDown() override {
    PAV_ABANDON();
    CLOSE_INPUT_FILES();
  }

  void start() {
    unit_helpers::reset_program_state();
    ASSERT_TRUE(PAV_OPEN(make_name(dir_.file("doc.pav"))));
    OUT_PTR = 0;
  }

  // Opens the source and, unless at_start, reads its first line and puts
  // LOC at the given place.
  void source(const std::string& bytes, int loc = -1) {
    TQEV_FILE = make_name(dir_.write("c.qev", bytes));
    FCHANGE_FILE = false;
    RESET_INPUT();
    if (loc >= 0) {
      GET_LINE();
      LOC = loc;
    }
  }

  std::string document() {
    PAV_CLOSE();
    return dir_.read("doc.pav");
  }

  static std::vector<int> tokens() { return std::vector<int>(TOK_MEM + 1, TOK_MEM + TOK_PTR); }

  unit_helpers::ScratchDir dir_;
};

struct LimboCase {
  const char* what;
  std::string source;
  std::string document;  // after a final FINISH_LINE, which writes an empty
                         // line once the input has ended (the line is blank)
  bool ended;
  int loc;  // LOC on return, when the input has not ended
  int line;
};

TEST_F(CopyTextTest, LimboIsCopiedUntilTheFirstModule) {
  const std::vector<LimboCase> cases = {
      {"@@ gives one @, @z and @Z vanish; a line ending in @ starts the module",
       "Limbo a@@b @z c @Z d\nline two ends in @\nafter\n", "TOP\nLimbo a@b  c  d\nline two ends in\n", false, 19,
       2},
      {"@ and a blank in the middle of a line", "text @ doc\n", "TOP\ntext\n", false, 7, 1},
      {"@* at the start of a line", "one\n@* Two\n", "TOP\none\n", false, 2, 2},
      {"a blank limbo line becomes an empty line", "a\n\nb\n", "TOP\na\n\nb\n\n", true, 0, 0},
      {"no module at all", "only limbo\n", "TOP\nonly limbo\n\n", true, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start();
    OUT_STR("TOP");
    source(c.source);
    EXPECT_EQ(capture_console([] { COPY_LIMBO(); }), "");
    EXPECT_EQ(INPUT_HAS_ENDED, c.ended);
    if (!c.ended) {
      EXPECT_EQ(LOC, c.loc);
      EXPECT_EQ(LINE, c.line);
    }
    FINISH_LINE();
    EXPECT_EQ(document(), c.document);
  }
}

// "@" and any other character: the "@" is written, the character dropped,
// and the error is shown with the line split after the pair.
TEST_F(CopyTextTest, ASingleAtInLimboIsAnError) {
  OUT_STR("TOP");
  source("ab@xcd\n@*\n");
  EXPECT_EQ(capture_console([] { COPY_LIMBO(); }),
            cp866("\n! Требуется удваивать @ вне разделов. (Строка.1)\nab@x\n    cd "));
  EXPECT_EQ(HISTORY, HIST_ERROR);
  FINISH_LINE();
  EXPECT_EQ(document(), "TOP\nab@cd\n");
}

struct PavCase {
  const char* what;
  std::string source;  // the first line begins with "@ "; copying starts at LOC 2
  int result;
  int loc;
  std::string document;  // after a final FINISH_LINE
};

TEST_F(CopyTextTest, DocumentationIsCopiedUntilPascalTextOrAControlCode) {
  const std::vector<PavCase> cases = {
      {"a bar returns at once", "@ Doc |x|\n", '|', 7, "Doc\n"},
      {"@@ returns the code of @", "@ a@@b\n", '@', 5, "a\n"},
      {"@d", "@ x @d y\n", CODE_DEFINITION, 6, "x\n"},
      {"@<", "@ x @<Name@>=\n", CODE_MODULE_NAME, 6, "x\n"},
      {"@p", "@ x @p\n", CODE_BEGIN_CODE, 6, "x\n"},
      {"@ and a blank", "@ x @ y\n", CODE_NEW_MODULE, 6, "x\n"},
      {"an @ ending the line reads the line end as a blank", "@ x @\n", CODE_NEW_MODULE, 6, "x\n"},
      {"leading blanks of a new document line are dropped, a blank line stays",
       "@ A\n\n   indented  text  \nB|\n", '|', 2, "A\n\nindented  text\nB\n"},
      {"the end of the input", "@ last words\n", CODE_NEW_MODULE, -1, "last words\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start();
    source(c.source, 2);
    EXPECT_EQ(capture_console([&] { EXPECT_EQ(COPY_PAV(), c.result); }), "");
    if (c.loc >= 0) {
      EXPECT_EQ(LOC, c.loc);
    } else {
      EXPECT_TRUE(INPUT_HAS_ENDED);
    }
    FINISH_LINE();
    EXPECT_EQ(document(), c.document);
  }
}

struct CommentCase {
  const char* what;
  std::string source;  // the comment starts after the "{" at position 0
  int bal;
  int result;
  int loc;
  std::vector<int> tokens;
};

TEST_F(CopyTextTest, CommentsAreCopiedIntoTokenMemory) {
  const int YA = 0xEF;  // small ya in code page 866
  const std::vector<CommentCase> cases = {
      {"inner braces are kept; the balancing brace ends the comment", "{a{b}c} rest\n", 1, 0, 7,
       {'a', '{', 'b', '}', 'c', '}'}},
      {"an escaped brace does not count", "{x\\}y}\n", 1, 0, 6, {'x', '\\', '}', 'y', '}'}},
      {"a backslash before @ escapes nothing; @@ gives one @", "{a\\@@b}\n", 1, 0, 7,
       {'a', '\\', '@', 'b', '}'}},
      {"Cyrillic letters are marked, also after a backslash", "{\xEF\\\xEF}\n", 1, 0, 5,
       {FMT_CYR_MARK, YA, '\\', FMT_CYR_MARK, YA, '}'}},
      {"a bar starts Pascal text: the balance is returned", "{ab|x|}\n", 1, 1, 4, {'a', 'b'}},
      {"the balance counts open braces", "{{a|\n", 1, 2, 4, {'{', 'a'}},
      {"the line end reads as a blank", "{ab\ncd}\n", 1, 0, 3, {'a', 'b', ' ', 'c', 'd', '}'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start();
    source(c.source, 1);
    EXPECT_EQ(capture_console([&] { EXPECT_EQ(COPY_COMMENT(static_cast<EIGHT_BITS>(c.bal)), c.result); }), "");
    EXPECT_EQ(LOC, c.loc);
    EXPECT_EQ(tokens(), c.tokens);
  }
}

// A single "@" ends the comment: error, the "@" taken back, a blank and one
// "}" per open level appended, LOC back on the "@".
TEST_F(CopyTextTest, ASingleAtClosesTheCommentWithAnError) {
  source("{x{y@d}}\n", 1);
  EXPECT_EQ(capture_console([] { EXPECT_EQ(COPY_COMMENT(1), 0); }),
            cp866("\n! Недопустимое использование @ в комментариях. (Строка.1)\n{x{y@d\n      }} "));
  EXPECT_EQ(tokens(), (std::vector<int>{'x', '{', 'y', ' ', '}', '}'}));
  EXPECT_EQ(LOC, 4);
  EXPECT_EQ(HISTORY, HIST_ERROR);
}

TEST_F(CopyTextTest, InputEndingInsideACommentClosesIt) {
  source("{abc\n", 1);
  EXPECT_EQ(capture_console([] { EXPECT_EQ(COPY_COMMENT(1), 0); }),
            cp866("\n! Входной файл закончился посреди комментария. (Строка.2)\n\n "));
  EXPECT_EQ(tokens(), (std::vector<int>{'a', 'b', 'c', ' ', ' ', '}'}));
  EXPECT_EQ(LOC, 1);
  EXPECT_TRUE(INPUT_HAS_ENDED);
}

TEST_F(CopyTextTest, AFullTokenMemoryIsFatal) {
  source("{ab}\n", 1);
  TOK_PTR = MAX_TOKS - 2;  // room for one more character of the comment
  const std::string out = console_of_exit([] { COPY_COMMENT(1); }, HIST_FATAL);
  const std::string report =
      cp866("\n! Простите, вместимость лексем превышена. (Строка.1)\n{ab\n   } \nСтатистика");
  EXPECT_EQ(out.substr(0, report.size()), report);
  EXPECT_NE(out.find(cp866("(Это была фатальная ошибка, мой друг.)")), std::string::npos);
}

}  // namespace
