// The reduction engine and its grammar, fed with scraps made by hand: each
// scrap's translation is one letter (a, b, c, ...), so the translation of a
// reduced scrap shows exactly which texts a production combined, in which
// order, with which tokens around them, and whether it made a new text at
// all (a scrap that only changes its category keeps its letter).
#include "translate/translate_harness.h"

namespace {

using namespace translate_harness;

// Lays out scraps of the given categories from SCRAP_BASE on, the i-th
// with the one-letter translation 'a' + i.
void lay_out(const std::vector<int>& cats) {
  char letter = 'a';
  for (int c : cats) {
    APP(letter++);
    APP_SCRAP(c);
  }
}

struct GrammarCase {
  const char* what;
  std::vector<int> cats;
  std::vector<std::string> result;  // the scraps left after the reduction
};

void PrintTo(const GrammarCase& c, std::ostream* os) { *os << c.what; }

class Grammar : public TranslateTest, public ::testing::WithParamInterface<GrammarCase> {};

TEST_P(Grammar, ReducesByTheFirstMatchingProduction) {
  const GrammarCase& c = GetParam();
  lay_out(c.cats);
  TRANSLATE();
  EXPECT_EQ(dump_scraps(SCRAP_BASE, LO_PTR), c.result);
  EXPECT_EQ(SCRAP_BASE, 1);
  EXPECT_EQ(SCRAP_PTR, static_cast<int>(c.cats.size()));
}

constexpr int S = CAT_SIMPLE, M = CAT_MATH, INTRO = CAT_INTRO_WORD, OPEN = CAT_OPEN,
              BEGIN = CAT_BEGIN, CLOSE = CAT_CLOSE, HS = CAT_HEAD_START, HE = CAT_HEAD_END,
              SEMI = CAT_SEMICOLON, TERM = CAT_TERMINATOR, STMT = CAT_STATEMENT,
              COND = CAT_CONDITION, CLAUSE = CAT_CLAUSE, COLON = CAT_COLON, EXP = CAT_EXPONENT,
              PROC = CAT_PROC_HEAD, CH = CAT_CASE_HEAD, REC = CAT_RECORD_HEAD, VAR = CAT_VAR_HEAD,
              ELSE = CAT_ELSE, CASE = CAT_CASE, MOD = CAT_MODULE_REF;

INSTANTIATE_TEST_SUITE_P(
    FirstGroup, Grammar,
    ::testing::Values(
        // simple at PP
        GrammarCase{"simple close", {S, CLOSE}, {"stmt:a", "close:b"}},
        GrammarCase{"simple colon", {S, COLON}, {"intro:<F><B>[a][b]"}},
        GrammarCase{"simple math", {S, M}, {"math:[a][b]"}},
        GrammarCase{"simple modref", {S, MOD}, {"simple:[a][b]"}},
        GrammarCase{"simple simple", {S, S}, {"simple:[a][b]"}},
        GrammarCase{"simple term", {S, TERM}, {"stmt:[a][b]"}},
        // math at PP
        GrammarCase{"math close", {M, CLOSE}, {"stmt:$[a]$", "close:b"}},
        GrammarCase{"math colon", {M, COLON}, {"intro:<F><B>$[a]$[b]"}},
        GrammarCase{"math math", {M, M}, {"math:[a][b]"}},
        GrammarCase{"math simple", {M, S}, {"math:[a][b]"}},
        GrammarCase{"math stmt", {M, STMT}, {"stmt:$[a]$<I><BS>[b]<C><O><F>"}},
        GrammarCase{"math term", {M, TERM}, {"stmt:$[a]$[b]"}},
        // intro at PP
        GrammarCase{"intro stmt", {INTRO, STMT}, {"stmt:[a] <opt>7<C>[b]"}},
        // open at PP
        GrammarCase{"open case_head close", {OPEN, CH, CLOSE}, {"math:[a]$<C>[b]<C><O>$[c]"}},
        GrammarCase{"open close", {OPEN, CLOSE}, {"math:[a]\\,[b]"}},
        GrammarCase{"open math case_head close",
                    {OPEN, M, CH, CLOSE},
                    {"math:[a][b]$<C>[c]<C><O>$[d]"}},
        GrammarCase{"open math close", {OPEN, M, CLOSE}, {"math:[a][b][c]"}},
        GrammarCase{"open math colon", {OPEN, M, COLON}, {"open:a", "math:[b][c]"}},
        GrammarCase{"open math proc intro",
                    {OPEN, M, PROC, INTRO},
                    {"open:a", "math:[b]<op><C>[c]}"}},
        GrammarCase{"open math semi", {OPEN, M, SEMI}, {"open:a", "math:[b][c]\\,<opt>5"}},
        GrammarCase{"open math var intro",
                    {OPEN, M, VAR, INTRO},
                    {"open:a", "math:[b]<op><C>[c]}"}},
        GrammarCase{"open proc intro", {OPEN, PROC, INTRO}, {"open:a", "math:<op><C>[b]}"}},
        GrammarCase{"open simple", {OPEN, S}, {"open:a", "math:b"}},
        GrammarCase{"open stmt close", {OPEN, STMT, CLOSE}, {"math:[a]$<C>[b]<C>$[c]"}},
        GrammarCase{"open var intro", {OPEN, VAR, INTRO}, {"open:a", "math:<op><C>[b]}"}},
        GrammarCase{"open math open matches nothing",
                    {OPEN, M, OPEN},
                    {"open:a", "math:b", "open:c"}},
        // begin at PP
        GrammarCase{"begin close term", {BEGIN, CLOSE, TERM}, {"stmt:[a][b][c]"}},
        GrammarCase{"begin close stmt", {BEGIN, CLOSE, STMT}, {"stmt:[a][b][c]"}},
        GrammarCase{"begin stmt", {BEGIN, STMT}, {"begin:[a]<BS>[b]"}},
        // head start at PP
        GrammarCase{"head_start math colon", {HS, M, COLON}, {"head_start:a", "math:[b][c]"}},
        GrammarCase{"head_start math head_end", {HS, M, HE}, {"clause:[a] $[b]$ <I>[c]"}},
        GrammarCase{"head_start head_end", {HS, HE}, {"clause:[a] <I>[b]"}},
        GrammarCase{"head_start simple", {HS, S}, {"head_start:a", "math:b"}},
        GrammarCase{"head_start simple head_end", {HS, S, HE}, {"clause:[a] $[b]$ <I>[c]"}},
        // no productions for close, head end and colon
        GrammarCase{"close head_end colon", {CLOSE, HE, COLON}, {"close:a", "head_end:b", "colon:c"}}));

INSTANTIATE_TEST_SUITE_P(
    SecondGroup, Grammar,
    ::testing::Values(
        GrammarCase{"semi", {SEMI}, {"stmt:a"}},
        GrammarCase{"term", {TERM}, {"stmt:a"}},
        GrammarCase{"else", {ELSE}, {"intro:a"}},
        GrammarCase{"stmt stmt", {STMT, STMT}, {"stmt:[a]<BS>[b]"}},
        GrammarCase{"cond clause stmt else",
                    {COND, CLAUSE, STMT, ELSE},
                    {"clause:[a][b]<BS>[c][d] <C>"}},
        GrammarCase{"cond clause stmt", {COND, CLAUSE, STMT}, {"stmt:[a][b]<BS>[c]<C><O><F>"}},
        GrammarCase{"clause stmt", {CLAUSE, STMT}, {"stmt:[a]<BS>[b]<C><O><F>"}},
        GrammarCase{"exp math simple", {EXP, M, S}, {"math:[a][b][c]}"}},
        GrammarCase{"exp simple", {EXP, S}, {"math:[a][b]}"}},
        // While another simple scrap follows, the exponent waits until the
        // digits have been joined.
        GrammarCase{"exp math simple simple", {EXP, M, S, S}, {"math:[a][[b][c]][d]}"}},
        GrammarCase{"exp simple simple", {EXP, S, S}, {"math:[a][[b][c]]}"}},
        GrammarCase{"exp math", {EXP, M}, {"exp:a", "math:b"}},
        GrammarCase{"proc begin close term",
                    {PROC, BEGIN, CLOSE, TERM},
                    {"stmt:[a]<C><O>[b][c][d]"}},
        GrammarCase{"proc stmt", {PROC, STMT}, {"proc:[a]<BS>[b]"}},
        GrammarCase{"case_head case clause", {CH, CASE, CLAUSE}, {"case_head:[a]<O>[b][c]"}},
        GrammarCase{"case_head close term", {CH, CLOSE, TERM}, {"stmt:[a]<C><O>[b][c]"}},
        GrammarCase{"case_head stmt", {CH, STMT}, {"case_head:[a]<F>[b]"}},
        GrammarCase{"record intro case", {REC, INTRO, CASE}, {"case:[a][b] <C>[c]"}},
        GrammarCase{"record", {REC}, {"case_head:<I>[a]<C>"}},
        GrammarCase{"record intro", {REC, INTRO}, {"case_head:<I>[a]<C>", "intro:b"}},
        GrammarCase{"var begin", {VAR, BEGIN}, {"stmt:a", "begin:b"}},
        GrammarCase{"var math colon", {VAR, M, COLON}, {"var:a", "intro:$[b]$[c]"}},
        GrammarCase{"var simple colon", {VAR, S, COLON}, {"var:a", "intro:[b][c]"}},
        GrammarCase{"var stmt", {VAR, STMT}, {"var:[a]<BS>[b]"}},
        GrammarCase{"case clause", {CASE, CLAUSE}, {"case_head:[a][b]"}},
        GrammarCase{"modref term", {MOD, TERM}, {"stmt:[a][b]<F>"}},
        GrammarCase{"modref semi", {MOD, SEMI}, {"stmt:[a][b]<F>"}},
        GrammarCase{"modref at the end", {MOD}, {"simple:a"}},
        GrammarCase{"modref math", {MOD, M}, {"math:[a][b]"}}));

// Longer sequences where the order of the steps and the moves of PP matter.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Grammar,
    ::testing::Values(
        // a := b: simple math simple
        GrammarCase{"assignment", {S, M, S}, {"math:[[a][b]][c]"}},
        // begin end; as the builder delivers it
        GrammarCase{"begin end;",
                    {BEGIN, INTRO, TERM, CLOSE, SEMI},
                    {"stmt:[[a]<BS>[[b] <opt>7<C>[c]]][d][e]"}},
        // if a then b else c;
        GrammarCase{"if then else",
                    {COND, HS, S, HE, S, TERM, ELSE, S, SEMI},
                    {"stmt:[[a][[b] $[c]$ <I>[d]]<BS>[[e][f]][g] <C>]<BS>[[h][i]]<C><O><F>"}},
        // The label "x:" becomes an intro word that takes the statement.
        GrammarCase{"label", {S, COLON, S, TERM}, {"stmt:[<F><B>[a][b]] <opt>7<C>[[c][d]]"}},
        // A reduction with a move of -3 right after the first scrap stops
        // at the first scrap.
        GrammarCase{"move back clamped", {CLOSE, S, COLON}, {"close:a", "intro:<F><B>[b][c]"}},
        // Leftover scraps of a fragment that does not reduce to one.
        GrammarCase{"statement then math", {STMT, M}, {"stmt:a", "math:b"}}));

// The scraps of a fragment translated above pending scraps are reduced
// among themselves; PP never goes below the fragment's first scrap.
TEST_F(TranslateTest, FragmentAbovePendingScrapsStaysApart) {
  lay_out({CAT_MATH, CAT_INTRO_WORD});  // pending: would take a statement
  SCRAP_BASE = 3;
  APP('c');
  APP_SCRAP(CAT_TERMINATOR);
  int p = TRANSLATE();
  EXPECT_EQ(dump_scraps(1, 2), (std::vector<std::string>{"math:a", "intro:b"}));
  EXPECT_EQ(LO_PTR, 3);
  EXPECT_EQ(dump_scrap(3), "stmt:c");
  EXPECT_EQ(dump_text(p), "c");
}

// The final combination.
TEST_F(TranslateTest, EmptyFragmentGivesANewEmptyText) {
  int before = TEXT_PTR;
  int p = TRANSLATE();
  EXPECT_EQ(p, before);
  EXPECT_EQ(TEXT_PTR, before + 1);
  EXPECT_EQ(TOK_START[p], TOK_START[p + 1]);
}

TEST_F(TranslateTest, SingleNonMathScrapKeepsItsOwnText) {
  lay_out({CAT_STATEMENT});
  int own = TRANS[1];
  int texts = TEXT_PTR;
  int toks = TOK_PTR;
  EXPECT_EQ(TRANSLATE(), own);
  EXPECT_EQ(TEXT_PTR, texts);
  EXPECT_EQ(TOK_PTR, toks);
}

TEST_F(TranslateTest, SingleMathScrapIsPutBetweenDollars) {
  lay_out({CAT_MATH});
  int p = TRANSLATE();
  EXPECT_EQ(p, TEXT_PTR - 1);
  EXPECT_EQ(dump_text(p), "$[a]$");
}

TEST_F(TranslateTest, LeftoverScrapsAreJoinedWithSpaces) {
  lay_out({CAT_STATEMENT, CAT_MATH, CAT_CLOSE});
  int p = TRANSLATE();
  // stmt math close: math close makes the math a statement, the two
  // statements join, the close stays.
  EXPECT_EQ(dump_text(p), "[[a]<BS>[$[b]$]] [c]");
}

TEST_F(TranslateTest, LeftoverStatementAndMath) {
  lay_out({CAT_STATEMENT, CAT_MATH});
  EXPECT_EQ(dump_text(TRANSLATE()), "[a] $[b]$");
}

}  // namespace
