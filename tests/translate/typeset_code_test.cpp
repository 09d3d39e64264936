// Pascal typeset end to end through the translation subsystem: code parts
// parsed with their comments and module references and written by
// FINISH_PASCAL, and Pascal text inside documentation written in inner
// mode. The expected PaV text follows the scraps through the grammar and
// the writer's rules for breaks, cancels and modes.
#include "translate/translate_harness.h"

namespace {

using namespace translate_harness;

struct CodeCase {
  const char* src;
  const char* pav;
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << '"' << c.src << '"'; }

class CodePart : public TranslateTest, public ::testing::WithParamInterface<CodeCase> {};

// The code part follows "\Y" as in a module whose documentation was
// written, so a forced break right after "\Y\P" writes nothing.
TEST_P(CodePart, IsWrittenAsOneParagraph) {
  const CodeCase& c = GetParam();
  std::string console;
  std::string pav;
  console = console_of([&] { pav = code_part(c.src); });
  EXPECT_EQ(pav, c.pav);
  EXPECT_EQ(console, "");
  // The stores are emptied for the next part.
  EXPECT_EQ(TOK_PTR, 1);
  EXPECT_EQ(TEXT_PTR, 1);
  EXPECT_EQ(SCRAP_PTR, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Constructs, CodePart,
    ::testing::Values(
        CodeCase{"a := b", "\\Y\\P$\\|a\\K\\|b$\\par\n"},
        CodeCase{"if a then b else c;",
                 "\\Y\\P\\&{if} $\\|a$ \\1\\&{then}\\5\n"
                 "\\|b\\6\n"
                 "\\4\\&{else} \\|c;\\2\\par\n"},
        CodeCase{"begin end;", "\\Y\\P\\&{begin} \\37\\&{end};\\par\n"},
        CodeCase{"while x do y;",
                 "\\Y\\P\\&{while} $\\|x$ \\1\\&{do}\\5\n"
                 "\\|y;\\2\\par\n"},
        CodeCase{"repeat x until y;",
                 "\\Y\\P\\1\\&{repeat} \\37\\|x\\6\n"
                 "\\4\\&{until}\\5\n"
                 "\\|y;\\2\\par\n"},
        CodeCase{"case x of 1: y; 2: z end;",
                 "\\Y\\P\\&{case} $\\|x$ \\1\\&{of}\\6\n"
                 "\\41: \\37\\|y;\\6\n"
                 "\\42: \\37\\|z\\2\\6\n"
                 "\\&{end};\\par\n"},
        CodeCase{"type t = record a: y end;",
                 "\\Y\\P\\4\\&{type} \\37$\\|t=$\\1\\5\n"
                 "\\1\\&{record} \\37\\|a: \\37\\|y\\2\\6\n"
                 "\\&{end};\\2\\par\n"},
        CodeCase{"record case t of 1: (a) end;",
                 "\\Y\\P\\&{record} \\&{case} $\\|t$ \\1\\&{of}\\6\n"
                 "\\41: \\37$(\\|a)$\\2\\6\n"
                 "\\&{end};\\par\n"},
        CodeCase{"var a: x; b: y;",
                 "\\Y\\P\\4\\&{var} \\37\\|a: \\37\\|x;\\5\n"
                 "\\|b: \\37\\|y;\\par\n"},
        CodeCase{"procedure p; begin end;",
                 "\\Y\\P\\4\\&{procedure}\\1\\  \\37\\|p;\\2\\6\n"
                 "\\&{begin} \\37\\&{end};\\par\n"},
        CodeCase{"f();", "\\Y\\P$\\|f(\\,)$;\\par\n"},
        CodeCase{"x := 1E-5;", "\\Y\\P$\\|x\\K1\\E{-5}$;\\par\n"},
        CodeCase{"count := 'a b';", "\\Y\\P$\\\\{count}\\K\\.{\\'a\\ b\\'}$;\\par\n"}));

INSTANTIATE_TEST_SUITE_P(
    CommentsAndModuleReferences, CodePart,
    ::testing::Values(
        CodeCase{"x; {see |y| here}", "\\Y\\P\\|x;\\C{see \\|y here}\\par\n"},
        CodeCase{"x; {a {b} \\} |y| c}", "\\Y\\P\\|x;\\C{a {b} \\} \\|y c}\\par\n"},
        CodeCase{"x; {one |y| two |z|}", "\\Y\\P\\|x;\\C{one \\|y two \\|z}\\par\n"},
        CodeCase{"x {c} y;", "\\Y\\P\\|x\\C{c}\\6\n\\|y;\\par\n"},
        CodeCase{"x; {\x8D\x86}", "\\Y\\P\\|x;\\C{\x8D\x86}\\par\n"},
        CodeCase{"x; {a@@b \\\x8D}", "\\Y\\P\\|x;\\C{a@b \\\x8D}\\par\n"},
        CodeCase{"@<Name@>;", "\\Y\\P\\X0:Name\\X;\\par\n"},
        CodeCase{"x @<Name@>;", "\\Y\\P\\|x\\X0:Name\\X;\\par\n"},
        CodeCase{"@<Name@> x;", "\\Y\\P\\X0:Name\\X\\|x;\\par\n"}));

// How the part ends: a final "\6" is removed, a final "\7" becomes "\Y",
// anything else stays before "\par".
INSTANTIATE_TEST_SUITE_P(
    Endings, CodePart,
    ::testing::Values(CodeCase{"", "\\Y\\P\\par\n"},
                      CodeCase{"x; @#", "\\Y\\P\\|x;\\Y\\par\n"},
                      CodeCase{"x; @+", "\\Y\\P\\|x;\\ \\par\n"},
                      CodeCase{"x @/ y;", "\\Y\\P\\|x\\6\n\\|y;\\par\n"}));

// Without "\Y" before it, the first forced break of the part is written.
TEST_F(TranslateTest, ForcedBreakAfterPlainParIsWritten) {
  EXPECT_EQ(code_part("", ""), "\\P\\par\n");
  EXPECT_EQ(code_part("begin end;", ""), "\\P\\6\n\\&{begin} \\37\\&{end};\\par\n");
}

TEST_F(TranslateTest, HighWaterMarksAreKeptWhenThePartIsEmptied) {
  code_part("a := b");
  // Scraps a, :=, b and the terminator of the final force. Tokens: 3 for
  // the scraps, the force and its reference (5), 2 + 2 + 4 for the three
  // reductions, the reference to the result and the end mark: up to 17.
  // Texts: 3 scraps, 2 for the comment, 3 reductions, the writer's text.
  // Levels: the writer's text, the statement, two maths, the text of a.
  EXPECT_EQ(MAX_SCR_PTR, 4);
  EXPECT_EQ(MAX_TOK_PTR, 17);
  EXPECT_EQ(MAX_TXT_PTR, 10);
  EXPECT_EQ(MAX_STACK_PTR, 5);
}

// Comments that go wrong are closed and the code after them goes on.
struct BadCommentCase {
  const char* src;
  const char* pav;
  std::vector<const char*> messages;
};

void PrintTo(const BadCommentCase& c, std::ostream* os) { *os << '"' << c.src << '"'; }

class BadComment : public TranslateTest, public ::testing::WithParamInterface<BadCommentCase> {};

TEST_P(BadComment, IsReportedAndClosed) {
  const BadCommentCase& c = GetParam();
  std::string pav;
  std::string console = console_of([&] { pav = code_part(c.src); });
  EXPECT_EQ(pav, c.pav);
  for (const char* m : c.messages) EXPECT_NE(console.find(cp(m)), std::string::npos) << m;
  EXPECT_EQ(count_of(console, "\n! "), c.messages.size());
  EXPECT_EQ(HISTORY, HIST_ERROR);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, BadComment,
    ::testing::Values(
        // A single "@" ends the comment: the "@" is taken back, a blank and
        // the closing brace are added, and the code goes on at the "@".
        BadCommentCase{"x; {a @, b}",
                       "\\Y\\P\\|x;\\C{a  }\\6\n$\\,\\|b$\\par\n",
                       {"! Недопустимое использование @ в комментариях", "! Лишняя }"}},
        // The input ends inside the comment: the line's end reads as a
        // blank, then the blank and the brace of the closing.
        BadCommentCase{"x; {a",
                       "\\Y\\P\\|x;\\C{a  }\\par\n",
                       {"! Входной файл закончился посреди комментария"}},
        // Pascal text in a comment cut short by a brace: the comment ends
        // with the piece, the brace starts a comment of its own.
        BadCommentCase{"x; {a |y {z} b}",
                       "\\Y\\P\\|x;\\C{a \\|y\\C{z}\\6\n\\|b\\par\n",
                       {"! Пропущен \"|\" после текста Паскаля", "! Лишняя }"}}));

struct InlineCase {
  const char* src;
  const char* pav;
};

void PrintTo(const InlineCase& c, std::ostream* os) { *os << '"' << c.src << '"'; }

class InlinePascal : public TranslateTest, public ::testing::WithParamInterface<InlineCase> {};

// Pascal text inside documentation: breaks become single spaces, indent
// and outdent vanish, and the token memory is left as it was.
TEST_P(InlinePascal, IsWrittenInInnerMode) {
  const InlineCase& c = GetParam();
  int toks = TOK_PTR, texts = TEXT_PTR, scraps = SCRAP_PTR;
  std::string pav = inline_pascal(c.src);
  EXPECT_EQ(pav, c.pav);
  EXPECT_EQ(TOK_PTR, toks);
  EXPECT_EQ(TEXT_PTR, texts);
  EXPECT_EQ(SCRAP_PTR, scraps);
  EXPECT_EQ(NEXT_CONTROL, 0);  // as it was before
  EXPECT_EQ(BUFFER[LOC - 1], '|');
}

INSTANTIATE_TEST_SUITE_P(
    Fragments, InlinePascal,
    ::testing::Values(InlineCase{"x := y| rest", "$\\|x\\K\\|y$"},
                      InlineCase{"x; y|", "\\|x; \\|y"},
                      InlineCase{"if a then b|", " \\&{if} $\\|a$ \\&{then} \\|b"},
                      InlineCase{"while x do|", " \\&{while} $\\|x$ \\&{do}"},
                      InlineCase{"()|", "$(\\,)$"},
                      InlineCase{"a, b|", "$\\|a,\\|b$"},
                      InlineCase{"count|", "\\\\{count}"},
                      InlineCase{"|", ""},
                      InlineCase{"'\x8D'|", "\\.{\\'\x8D\\'}"}));

// A piece of Pascal text inside documentation is translated above the
// scraps of a pending fragment and leaves them untouched.
TEST_F(TranslateTest, InlineTextLeavesPendingScrapsAlone) {
  APP('p');
  APP_SCRAP(CAT_MATH);
  std::string pav = inline_pascal("x|");
  EXPECT_EQ(pav, "\\|x");
  EXPECT_EQ(SCRAP_PTR, 1);
  EXPECT_EQ(SCRAP_BASE, 1);
  EXPECT_EQ(dump_scrap(1), "math:p");
}

// The piece's scraps, tokens and texts count for the statistics although
// they are discarded: x, :=, y and the final cancel's terminator; 3 tokens,
// the cancel and its reference, 2 + 2 + 4 for the reductions, the inner
// reference and the end mark; 3 texts, 2 for the comment, 3 reductions
// and the writer's text.
TEST_F(TranslateTest, InlineTextRaisesTheHighWaterMarks) {
  inline_pascal("x := y|");
  EXPECT_EQ(MAX_SCR_PTR, 4);
  EXPECT_EQ(MAX_TOK_PTR, 17);
  EXPECT_EQ(MAX_TXT_PTR, 10);
  EXPECT_EQ(TOK_PTR, 1);
  EXPECT_EQ(TEXT_PTR, 1);
}

TEST_F(TranslateTest, InlineTextWithoutClosingBarIsReported) {
  std::string pav;
  std::string console = console_of([&] { pav = inline_pascal("x {y}"); });
  EXPECT_EQ(pav, "\\|x");
  EXPECT_NE(console.find(cp("! Пропущен \"|\" после текста Паскаля")), std::string::npos);
  EXPECT_EQ(HISTORY, HIST_ERROR);
  EXPECT_EQ(NEXT_CONTROL, 0);
}

}  // namespace
