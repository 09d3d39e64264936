// Scrap building: the categories and translations that the scrap builder
// makes from each kind of scanner token, the attaching of line-break
// controls to the scrap before them, the terminator put before else, end
// and until, and the tokens at which the builder stops.
#include "translate/translate_harness.h"

namespace {

using namespace translate_harness;

struct ScrapCase {
  const char* src;
  std::vector<std::string> scraps;
};

void PrintTo(const ScrapCase& c, std::ostream* os) { *os << '"' << c.src << '"'; }

class ScrapBuilding : public TranslateTest, public ::testing::WithParamInterface<ScrapCase> {};

TEST_P(ScrapBuilding, MakesTheScrapsOfEachToken) {
  const ScrapCase& c = GetParam();
  std::string console = console_of([&] { parse(c.src); });
  EXPECT_EQ(scraps(), c.scraps);
  EXPECT_EQ(NEXT_CONTROL, CODE_NEW_MODULE);
  EXPECT_EQ(console, "");
  // Every text and scrap stays inside the stores, and the last text is
  // frozen at the first free token.
  EXPECT_EQ(TOK_START[TEXT_PTR], TOK_PTR);
}

// Reserved words, by class, and ordinary identifiers.
INSTANTIATE_TEST_SUITE_P(
    Words, ScrapBuilding,
    ::testing::Values(
        ScrapCase{"x count", {"simple:<id:x>", "simple:<id:count>"}},
        ScrapCase{"Begin END", {"simple:<id:Begin>", "simple:<id:END>"}},
        ScrapCase{"array file set",
                  {"head_start:<res:array>", "head_start:<res:file>", "head_start:<res:set>"}},
        ScrapCase{"const label type uses",
                  {"intro:<F><B><res:const>", "intro:<F><B><res:label>", "intro:<F><B><res:type>",
                   "intro:<F><B><res:uses>"}},
        ScrapCase{"div mod", {"math:<bin><res:div>}", "math:<bin><res:mod>}"}},
        ScrapCase{"do of then", {"head_end:<res:do>", "head_end:<res:of>", "head_end:<res:then>"}},
        ScrapCase{"for while with",
                  {"head_start:<F><res:for>", "head_start:<F><res:while>",
                   "head_start:<F><res:with>"}},
        ScrapCase{"goto packed", {"intro:<res:goto>", "intro:<res:packed>"}},
        ScrapCase{"nil", {"simple:<res:nil>"}},
        ScrapCase{"downto to", {"math:<rel><res:downto>}", "math:<rel><res:to>}"}},
        ScrapCase{"begin", {"begin:<F><res:begin><C>", "intro"}},
        ScrapCase{"asm", {"begin:<F><res:asm><C>", "intro"}},
        ScrapCase{"case", {"case", "head_start:<F><res:case>"}},
        ScrapCase{"if", {"cond", "head_start:<F><res:if>"}},
        ScrapCase{"function procedure program",
                  {"proc:<F><B><res:function><C>", "intro:<I>\\ ", "proc:<F><B><res:procedure><C>",
                   "intro:<I>\\ ", "proc:<F><B><res:program><C>", "intro:<I>\\ "}},
        ScrapCase{"unit interface implementation",
                  {"proc:<F><B><res:unit><C>", "intro:<I>\\ ", "proc:<F><B><res:interface><C>",
                   "intro:<I>\\ ", "proc:<F><B><res:implementation><C>", "intro:<I>\\ "}},
        ScrapCase{"record", {"record:<res:record>", "intro"}},
        ScrapCase{"repeat", {"begin:<F><I><res:repeat><C>", "intro"}},
        ScrapCase{"var", {"var:<F><B><res:var><C>", "intro"}},
        ScrapCase{"xclause", {"head_start:<F>\\~", "head_end:<res:xclause>"}},
        // The operator words are typeset as their operator characters.
        ScrapCase{"and or not in", {"math:\\W", "math:\\V", "math:\\R", "math:\\in"}},
        ScrapCase{"x := a and b",
                  {"simple:<id:x>", "math:\\K", "simple:<id:a>", "math:\\W", "simple:<id:b>"}},
        // A Cyrillic letter begins an identifier, even the letter with code
        // 128 right after a digit.
        ScrapCase{"\x80\xA1 1\x80", {"simple:<id:\x80\xA1>", "simple:1", "simple:<id:\x80>"}}));

// The terminator rule before else, end and until.
INSTANTIATE_TEST_SUITE_P(
    Terminators, ScrapBuilding,
    ::testing::Values(
        ScrapCase{"else", {"term", "else:<F><B><res:else>"}},
        ScrapCase{"end", {"term", "close:<F><res:end>"}},
        ScrapCase{"until", {"term", "close:<F><B><res:until>", "clause"}},
        ScrapCase{"; else", {"semi:;", "else:<F><B><res:else>"}},
        ScrapCase{"x else", {"simple:<id:x>", "term", "else:<F><B><res:else>"}},
        ScrapCase{"; end", {"semi:;", "close:<F><res:end>"}},
        ScrapCase{"x end", {"simple:<id:x>", "term", "close:<F><res:end>"}},
        ScrapCase{"@; until", {"semi", "close:<F><B><res:until>", "clause"}},
        ScrapCase{"( until", {"open:(", "term", "close:<F><B><res:until>", "clause"}},
        ScrapCase{"x @/ end", {"simple:<id:x>", "term:[<F>]", "close:<F><res:end>"}}));

// Operators, punctuation, digits and the control codes inside Pascal text.
INSTANTIATE_TEST_SUITE_P(
    EasyCases, ScrapBuilding,
    ::testing::Values(
        ScrapCase{"<> <= >= == ..",
                  {"math:\\I", "math:\\L", "math:\\G", "math:\\S", "math:\\to"}},
        ScrapCase{"# $ % ^ _", {"math:\\#", "math:\\$", "math:\\%", "math:\\^", "math:\\_"}},
        ScrapCase{"( [ (. ) ] .)",
                  {"open:(", "open:[", "open:[", "close:)", "close:]", "close:]"}},
        ScrapCase{"* , . 7", {"math:\\ast", "math:,<opt>9", "simple:.", "simple:7"}},
        ScrapCase{"; :", {"semi:;", "colon::"}},
        ScrapCase{"+ - = < > / & ~ !",
                  {"math:+", "math:-", "math:=", "math:<", "math:>", "math:/", "math:&", "math:~",
                   "math:!"}},
        ScrapCase{"(* *) @{ @}", {"math:\\B", "math:\\T", "math:\\B", "math:\\T"}},
        ScrapCase{"@$ @\\ @, @| @& @;",
                  {"simple:\\)", "simple:\\]", "math:\\,", "simple:<opt>0", "math:\\J", "semi"}},
        ScrapCase{"a @^roman@> @:user@> @.tt@> b", {"simple:<id:a>", "simple:<id:b>"}},
        ScrapCase{"a @@ b", {"simple:<id:a>", "math:@", "simple:<id:b>"}},
        // Numbers come digit by digit; "E" after a digit is the exponent mark.
        ScrapCase{"12", {"simple:1", "simple:2"}},
        ScrapCase{"1E10", {"simple:1", "exp:\\E{", "simple:1", "simple:0"}},
        ScrapCase{"1e-5", {"simple:1", "exp:\\E{", "math:-", "simple:5"}},
        ScrapCase{"E3 x1", {"simple:<id:E3>", "simple:<id:x1>"}},
        // Octal and hexadecimal constants read their digits from the line.
        ScrapCase{"@'777", {"simple:\\O{777}"}},
        ScrapCase{"@'78", {"simple:\\O{7}", "simple:8"}},
        ScrapCase{"@' x", {"simple:\\O{}", "simple:<id:x>"}},
        ScrapCase{"@\"1F", {"simple:\\H{1F}"}},
        ScrapCase{"@\"7FA9", {"simple:\\H{7FA9}"}},
        ScrapCase{"@\"1f", {"simple:\\H{1}", "simple:<id:f>"}}));

// Strings, verbatim text and typeset text.
INSTANTIATE_TEST_SUITE_P(
    Strings, ScrapBuilding,
    ::testing::Values(
        ScrapCase{"'a b'", {"simple:\\.{\\'a\\ b\\'}"}},
        ScrapCase{"\"q\"", {"simple:\\.{\"q\"}"}},
        ScrapCase{"'#$%^&_`{}~\\'", {"simple:\\.{\\'\\#\\$\\%\\^\\&\\_\\`\\{\\}\\~\\\\\\'}"}},
        ScrapCase{"'a@@b'", {"simple:\\.{\\'a@b\\'}"}},
        ScrapCase{"'\x86\x8D'", {"simple:\\.{\\'<m>\x86<m>\x8D\\'}"}},
        ScrapCase{"@=a b@>", {"simple:\\={a\\ b}"}},
        ScrapCase{"@t\\\x86{}@>", {"simple:\\hbox{\\<m>\x86{}}"}}));

// Line-break controls become comments of the scrap before them.
INSTANTIATE_TEST_SUITE_P(
    LineBreaks, ScrapBuilding,
    ::testing::Values(
        ScrapCase{"@/", {"term:[<F>]"}},
        ScrapCase{"x @/", {"simple:<id:x>", "term:[<F>]"}},
        ScrapCase{"x; @/", {"simple:<id:x>", "semi:[;][<F>]"}},
        ScrapCase{"x @; @/", {"simple:<id:x>", "semi:[][<F>]"}},
        ScrapCase{"@/ @#", {"term:[[<F>]][<BF>]"}},
        ScrapCase{"do @+", {"head_end:[<res:do>][<BC>\\ <BC>]"}},
        ScrapCase{"x: @/", {"simple:<id:x>", "colon::", "term:[<F>]"}},
        ScrapCase{"until @/", {"term", "close:<F><B><res:until>", "clause", "term:[<F>]"}}));

// A single "@" in a string is reported once per "@" and kept.
TEST_F(TranslateTest, LoneAtInAStringIsReportedOncePerAt) {
  std::string console = console_of([&] { parse("'a@b@c'"); });
  EXPECT_EQ(scraps(), std::vector<std::string>{"simple:\\.{\\'a@b@c\\'}"});
  EXPECT_EQ(count_of(console, cp("! Знак @ в строках должен удваиваться")), 2u);
  EXPECT_EQ(HISTORY, HIST_ERROR);
}

TEST_F(TranslateTest, LoneAtInVerbatimTextIsReported) {
  std::string console = console_of([&] { parse("@=a@b@>"); });
  EXPECT_EQ(scraps(), std::vector<std::string>{"simple:\\={a@b}"});
  EXPECT_EQ(count_of(console, cp("! Знак @ в строках должен удваиваться")), 1u);
}

struct StopCase {
  const char* src;
  int stop;
  int scraps;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << '"' << c.src << '"'; }

class ScrapBuilderStops : public TranslateTest, public ::testing::WithParamInterface<StopCase> {};

// The builder returns at a bar, an opening brace or a structure code, with
// the scraps made before it.
TEST_P(ScrapBuilderStops, AtBarsBracesAndStructureCodes) {
  const StopCase& c = GetParam();
  parse(c.src);
  EXPECT_EQ(NEXT_CONTROL, c.stop);
  EXPECT_EQ(SCRAP_PTR, c.scraps);
  EXPECT_EQ(dump_scrap(1), "simple:<id:x>");
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ScrapBuilderStops,
    ::testing::Values(StopCase{"x| y", '|', 1}, StopCase{"x {c} y", '{', 1},
                      StopCase{"x @<Name@> y", CODE_MODULE_NAME, 1},
                      StopCase{"x @(Name@> y", CODE_MODULE_NAME, 1},
                      StopCase{"x @f y", CODE_FORMAT, 1}, StopCase{"x @d y", CODE_DEFINITION, 1},
                      StopCase{"x @e y", CODE_DEFINITION, 1},
                      StopCase{"x @p y", CODE_BEGIN_CODE, 1},
                      StopCase{"x @a y", CODE_BEGIN_CODE, 1},
                      StopCase{"x @ y", CODE_NEW_MODULE, 1},
                      StopCase{"x @* y", CODE_NEW_MODULE, 1}));

// A fragment opened by its bar appends nothing for it, and the builder
// stands just after the closing bar.
TEST_F(TranslateTest, OpeningBarAddsNothing) {
  source("|x| y");
  NEXT_CONTROL = GET_NEXT();
  ASSERT_EQ(NEXT_CONTROL, '|');
  PASCAL_PARSE();
  EXPECT_EQ(scraps(), std::vector<std::string>{"simple:<id:x>"});
  EXPECT_EQ(NEXT_CONTROL, '|');
  EXPECT_EQ(LOC, 3);
}

// A line-break control as the very first thing of a fragment built above
// pending scraps makes a terminator of its own and leaves those scraps
// alone.
TEST_F(TranslateTest, LineBreakFirstInAFragmentAbovePendingScraps) {
  parse("x;");
  ASSERT_EQ(SCRAP_PTR, 2);
  int semi_text = TRANS[2];
  SCRAP_BASE = 3;
  parse("@/");
  EXPECT_EQ(dump_scraps(1, SCRAP_PTR),
            (std::vector<std::string>{"simple:<id:x>", "semi:;", "term:[<F>]"}));
  EXPECT_EQ(TRANS[2], semi_text);
}

// A comment in code: its characters (marked above 127, also after a
// backslash), the forced break, attached to the semicolon before it.
TEST_F(TranslateTest, CommentIsCopiedIntoTheSemicolonScrap) {
  source("x; {a\\\x8D \x86}");
  NEXT_CONTROL = GET_NEXT();
  OUTER_PARSE();
  EXPECT_EQ(scraps(), (std::vector<std::string>{"simple:<id:x>",
                                                "semi:[;][\\C{a\\<m>\x8D <m>\x86}<F>]"}));
  EXPECT_EQ(NEXT_CONTROL, CODE_NEW_MODULE);
}

// Pascal text inside a comment: the text copied before the bar is frozen,
// the piece is translated on its own, and both open the rest of the
// comment, which becomes a terminator when no scrap comes before it.
TEST_F(TranslateTest, CommentWithPascalTextNests) {
  source("{a |y| b}");
  NEXT_CONTROL = GET_NEXT();
  OUTER_PARSE();
  EXPECT_EQ(scraps(),
            std::vector<std::string>{"term:[[\\C{a ]i[[<id:y>][[<C>]]] b}<F>]"});
}

}  // namespace
