// The grammar: for each category at PP, its productions in the order they
// are tried.  A row names the categories required at PP, PP+1, ..., the span
// of scraps it replaces, the new category, the new translation and the move
// of PP.  In a translation, Tn stands for the translation of the scrap at
// PP+n; SAME means that the scrap keeps its translation and only changes its
// category.
#include "driver/driver.h"
#include "translate/translate.h"

namespace {

// Holds the grammar as a constant table and applies one row of it per call. The category at PP
// selects a group of rows through an index built at compile time, and the first row that fits the
// scraps ahead is applied by appending its translation and calling RED or SQ. These close the new
// text, shrink the scrap list and move PP. If no row fits, PP steps forward by one, so the driving
// loop in TRANSLATE ends once PP has passed the last scrap.
constexpr int T0 = -1, T1 = -2, T2 = -3, T3 = -4;
// Both marks lie well below T3, so they cannot be confused with a scrap reference. SAME is
// recognized only as the first entry of a translation.
constexpr int END = -99;
constexpr int SAME = -100;

constexpr int SIMPLE = CAT_SIMPLE, MATH = CAT_MATH, INTRO = CAT_INTRO_WORD, OPEN = CAT_OPEN,
              BEGIN = CAT_BEGIN, CLOSE = CAT_CLOSE, HEAD_START = CAT_HEAD_START,
              HEAD_END = CAT_HEAD_END, SEMI = CAT_SEMICOLON, TERM = CAT_TERMINATOR,
              STMT = CAT_STATEMENT, COND = CAT_CONDITION, CLAUSE = CAT_CLAUSE, COLON = CAT_COLON,
              EXP = CAT_EXPONENT, PROC = CAT_PROC_HEAD, CASE_HEAD = CAT_CASE_HEAD,
              RECORD = CAT_RECORD_HEAD, VAR = CAT_VAR_HEAD, ELSE = CAT_ELSE, CASE = CAT_CASE,
              MODREF = CAT_MODULE_REF;

// Some codes bind the tokens after them. OPT must be followed by one character, which the renderer
// reads as its argument. MATHOP is written with an opening brace, so its rows also carry a closing
// one. INDENT needs an OUTDENT, though often from a later row: a clause opens the indentation and
// CLAUSE STMT closes it.
constexpr int FORCE = FMT_FORCE, BACKUP = FMT_BACKUP, INDENT = FMT_INDENT,
              OUTDENT = FMT_OUTDENT, CANCEL = FMT_CANCEL, BREAK_SPACE = FMT_BREAK_SPACE,
              OPT = FMT_OPT_BREAK, MATHOP = FMT_MATH_OPERATOR;

// One grammar rule. The table is grouped by PATTERN[0], and within a group the order decides: COND
// CLAUSE STMT ELSE must precede COND CLAUSE STMT, or the shorter rule would finish the statement
// and strand the else part.
struct PRODUCTION {
  int PATTERN[4];       // categories at PP, PP+1, PP+2, PP+3; 0 = not looked at
  // This delays an exponent until its digits are joined. For E-12 the scraps are EXP, MATH,
  // SIMPLE, SIMPLE, and the simple scrap at PP+3 blocks the rule. PP advances, the minus and the 1
  // merge into one MATH, PP returns to EXP, and the rule now fits with the 2 as its last scrap.
  int NOT_SIMPLE_AT;    // a position whose scrap must not be simple, or 0
  // With FIRST equal to 1 the scrap at PP only serves as context. For OPEN MATH COLON at PP 10,
  // scraps 11 and 12 become one math scrap at 11, and PP stays on the opening scrap to try it
  // again.
  int FIRST;            // the first replaced scrap is PP+FIRST
  int COUNT;            // number of scraps replaced
  int NEW_CAT;
  // The longest row uses 10 of the 12 places, END included. If a row lacked END, the zeros that
  // fill the rest would be appended as tokens and the loop in APPLY would run on past the array.
  int TRANSLATION[12];  // ends with END
  // A negative move lets the new category complete a rule that starts further left. A new
  // statement goes back 2 because it may be the third scrap of COND CLAUSE STMT. A semicolon that
  // becomes a terminator goes back 3, far enough for PROC BEGIN CLOSE TERM.
  int D;                // change of PP
};

// clang-format off
constexpr PRODUCTION GRAMMAR[] = {
  // pattern                        unless first count new         translation                                                        PP
  {{SIMPLE, CLOSE},                 0, 0, 1, STMT,       {SAME},                                                              -2},
  {{SIMPLE, COLON},                 0, 0, 2, INTRO,      {FORCE, BACKUP, T0, T1, END},                                        -3},
  {{SIMPLE, MATH},                  0, 0, 2, MATH,       {T0, T1, END},                                                       -1},
  {{SIMPLE, MODREF},                0, 0, 2, MODREF,     {T0, T1, END},                                                        0},
  {{SIMPLE, SIMPLE},                0, 0, 2, SIMPLE,     {T0, T1, END},                                                       -2},
  {{SIMPLE, TERM},                  0, 0, 2, STMT,       {T0, T1, END},                                                       -2},

  {{MATH, CLOSE},                   0, 0, 1, STMT,       {'$', T0, '$', END},                                                 -2},
  {{MATH, COLON},                   0, 0, 2, INTRO,      {FORCE, BACKUP, '$', T0, '$', T1, END},                              -3},
  {{MATH, MATH},                    0, 0, 2, MATH,       {T0, T1, END},                                                       -1},
  {{MATH, SIMPLE},                  0, 0, 2, MATH,       {T0, T1, END},                                                       -1},
  {{MATH, STMT},                    0, 0, 2, STMT,       {'$', T0, '$', INDENT, BREAK_SPACE, T1, CANCEL, OUTDENT, FORCE, END}, -2},
  {{MATH, TERM},                    0, 0, 2, STMT,       {'$', T0, '$', T1, END},                                             -2},

  {{INTRO, STMT},                   0, 0, 2, STMT,       {T0, ' ', OPT, '7', CANCEL, T1, END},                                -2},

  {{OPEN, CASE_HEAD, CLOSE},        0, 0, 3, MATH,       {T0, '$', CANCEL, T1, CANCEL, OUTDENT, '$', T2, END},                -1},
  {{OPEN, CLOSE},                   0, 0, 2, MATH,       {T0, '\\', ',', T1, END},                                            -1},
  {{OPEN, MATH, CASE_HEAD, CLOSE},  0, 0, 4, MATH,       {T0, T1, '$', CANCEL, T2, CANCEL, OUTDENT, '$', T3, END},            -1},
  {{OPEN, MATH, CLOSE},             0, 0, 3, MATH,       {T0, T1, T2, END},                                                   -1},
  {{OPEN, MATH, COLON},             0, 1, 2, MATH,       {T1, T2, END},                                                        0},
  {{OPEN, MATH, PROC, INTRO},       0, 1, 3, MATH,       {T1, MATHOP, CANCEL, T2, '}', END},                                   0},
  {{OPEN, MATH, SEMI},              0, 1, 2, MATH,       {T1, T2, '\\', ',', OPT, '5', END},                                   0},
  {{OPEN, MATH, VAR, INTRO},        0, 1, 3, MATH,       {T1, MATHOP, CANCEL, T2, '}', END},                                   0},
  {{OPEN, PROC, INTRO},             0, 1, 2, MATH,       {MATHOP, CANCEL, T1, '}', END},                                       0},
  {{OPEN, SIMPLE},                  0, 1, 1, MATH,       {SAME},                                                               0},
  {{OPEN, STMT, CLOSE},             0, 0, 3, MATH,       {T0, '$', CANCEL, T1, CANCEL, '$', T2, END},                         -1},
  {{OPEN, VAR, INTRO},              0, 1, 2, MATH,       {MATHOP, CANCEL, T1, '}', END},                                       0},

  {{BEGIN, CLOSE, TERM},            0, 0, 3, STMT,       {T0, T1, T2, END},                                                   -2},
  {{BEGIN, CLOSE, STMT},            0, 0, 3, STMT,       {T0, T1, T2, END},                                                   -2},
  {{BEGIN, STMT},                   0, 0, 2, BEGIN,      {T0, BREAK_SPACE, T1, END},                                          -1},

  {{HEAD_START, MATH, COLON},       0, 1, 2, MATH,       {T1, T2, END},                                                        0},
  {{HEAD_START, MATH, HEAD_END},    0, 0, 3, CLAUSE,     {T0, ' ', '$', T1, '$', ' ', INDENT, T2, END},                       -2},
  {{HEAD_START, HEAD_END},          0, 0, 2, CLAUSE,     {T0, ' ', INDENT, T1, END},                                          -2},
  {{HEAD_START, SIMPLE},            0, 1, 1, MATH,       {SAME},                                                               0},

  {{SEMI},                          0, 0, 1, TERM,       {SAME},                                                              -3},
  {{TERM},                          0, 0, 1, STMT,       {SAME},                                                              -2},
  {{ELSE},                          0, 0, 1, INTRO,      {SAME},                                                              -3},

  {{STMT, STMT},                    0, 0, 2, STMT,       {T0, BREAK_SPACE, T1, END},                                          -2},

  {{COND, CLAUSE, STMT, ELSE},      0, 0, 4, CLAUSE,     {T0, T1, BREAK_SPACE, T2, T3, ' ', CANCEL, END},                     -2},
  {{COND, CLAUSE, STMT},            0, 0, 3, STMT,       {T0, T1, BREAK_SPACE, T2, CANCEL, OUTDENT, FORCE, END},              -2},

  {{CLAUSE, STMT},                  0, 0, 2, STMT,       {T0, BREAK_SPACE, T1, CANCEL, OUTDENT, FORCE, END},                  -2},

  {{EXP, MATH, SIMPLE},             3, 0, 3, MATH,       {T0, T1, T2, '}', END},                                              -1},
  {{EXP, SIMPLE},                   2, 0, 2, MATH,       {T0, T1, '}', END},                                                  -1},

  {{PROC, BEGIN, CLOSE, TERM},      0, 0, 4, STMT,       {T0, CANCEL, OUTDENT, T1, T2, T3, END},                              -2},
  {{PROC, STMT},                    0, 0, 2, PROC,       {T0, BREAK_SPACE, T1, END},                                          -2},

  {{CASE_HEAD, CASE, CLAUSE},       0, 0, 3, CASE_HEAD,  {T0, OUTDENT, T1, T2, END},                                           0},
  {{CASE_HEAD, CLOSE, TERM},        0, 0, 3, STMT,       {T0, CANCEL, OUTDENT, T1, T2, END},                                  -2},
  {{CASE_HEAD, STMT},               0, 0, 2, CASE_HEAD,  {T0, FORCE, T1, END},                                                 0},

  {{RECORD, INTRO, CASE},           0, 0, 3, CASE,       {T0, T1, ' ', CANCEL, T2, END},                                      -2},
  {{RECORD},                        0, 0, 1, CASE_HEAD,  {INDENT, T0, CANCEL, END},                                            0},

  {{VAR, BEGIN},                    0, 0, 1, STMT,       {SAME},                                                              -2},
  {{VAR, MATH, COLON},              0, 1, 2, INTRO,      {'$', T1, '$', T2, END},                                              1},
  {{VAR, SIMPLE, COLON},            0, 1, 2, INTRO,      {T1, T2, END},                                                        1},
  {{VAR, STMT},                     0, 0, 2, VAR,        {T0, BREAK_SPACE, T1, END},                                          -2},

  {{CASE, CLAUSE},                  0, 0, 2, CASE_HEAD,  {T0, T1, END},                                                        0},

  {{MODREF, TERM},                  0, 0, 2, STMT,       {T0, T1, FORCE, END},                                                -2},
  {{MODREF, SEMI},                  0, 0, 2, STMT,       {T0, T1, FORCE, END},                                                -2},
  {{MODREF},                        0, 0, 1, SIMPLE,     {SAME},                                                              -2},
};
// clang-format on

constexpr int ROWS = static_cast<int>(sizeof GRAMMAR / sizeof GRAMMAR[0]);

// First row and end of rows for each category at PP (the table is grouped).
struct RANGE {
  // Half-open: TO is one past the last row, and equal values mean that the category starts no
  // rule.
  int FROM, TO;
};

// Builds the index from the table itself, so adding a row needs no change here as long as it
// stands with the other rows of its category. A row placed elsewhere would stretch the range over
// foreign rows, and MATCHES does not look at PATTERN[0] again.
constexpr auto MAKE_RANGES() {
  struct TABLE {
    RANGE R[CAT_MODULE_REF + 1];
  } t{};
  for (int c = 0; c <= CAT_MODULE_REF; ++c) t.R[c] = {0, 0};
  // Going backwards, the first row met for a category fixes TO and each further one lowers FROM.
  // The six SIMPLE rows at 0 to 5 give FROM 0 and TO 6, and the MATH rows that follow give 6 and
  // 12.
  for (int i = ROWS - 1; i >= 0; --i) {
    int c = GRAMMAR[i].PATTERN[0];
    // Zero can mean "not seen yet" because a real end is at least 1.
    if (t.R[c].TO == 0) t.R[c].TO = i + 1;
    t.R[c].FROM = i;
  }
  return t;
}

// Evaluated during compilation, so a row whose first category exceeds CAT_MODULE_REF is an index
// error that stops the build.
constexpr auto RANGES = MAKE_RANGES();

// Compares the lookahead only, since the range has already settled the category at PP. TRANSLATE
// fills the window past the last scrap with category 0, which equals no required category, so a
// rule longer than the remaining scraps fails here.
bool MATCHES(const PRODUCTION& p) {
  for (int i = 1; i < 4; ++i)
    if (p.PATTERN[i] != 0 && CAT[PP + i] != p.PATTERN[i]) return false;
  if (p.NOT_SIMPLE_AT != 0 && CAT[PP + p.NOT_SIMPLE_AT] == CAT_SIMPLE) return false;
  return true;
}

// PP must not change until RED or SQ is called, because the references in the translation are
// counted from PP and not from the first replaced scrap.
void APPLY(const PRODUCTION& p) {
  int j = PP + p.FIRST;
  if (p.TRANSLATION[0] == SAME) {
    // With a count of 1, SQ changes the category and moves PP without creating a text. The SAME
    // rows all have a COUNT of 1.
    SQ(j, 1, p.NEW_CAT, p.D);
    return;
  }
  // Negative entries refer to scraps: T2 is -3, and -(-3) - 1 gives the offset 2. Other entries
  // are characters or format codes and are appended as they stand.
  for (const int* t = p.TRANSLATION; *t != END; ++t)
    APP(*t < 0 ? TEXT_FLAG + TRANS[PP + (-*t - 1)] : *t);
  // The tokens just appended are still an open text. RED closes it and makes it the translation of
  // the new scrap.
  RED(j, p.COUNT, p.NEW_CAT, p.D);
}

// Tries the productions of the category at PP; advances PP when none fits.
void TRY_PRODUCTIONS() {
  int c = CAT[PP];
  // Keeps the index within RANGES. Category 0 and those without rows, such as CAT_CLOSE, have an
  // empty range and fall through to the step forward.
  if (c <= CAT_MODULE_REF) {
    // The first fit wins, so the one-scrap rules stand last in their groups. A terminator becomes
    // a statement by itself only when PP reaches it and no longer rule has consumed it before.
    for (int i = RANGES.R[c].FROM; i < RANGES.R[c].TO; ++i) {
      if (MATCHES(GRAMMAR[i])) {
        APPLY(GRAMMAR[i]);
        return;
      }
    }
  }
  // The scrap is passed over but not settled: a later reduction with a negative move can bring PP
  // back to it.
  ++PP;
}

}  // namespace

// This and the two functions below run the same search. The switch in TRANSLATE picks one by
// category, but the rows tried depend on RANGES alone.
void FIVE_CASES() { TRY_PRODUCTIONS(); }

void ALPHA_CASES() { TRY_PRODUCTIONS(); }

void SECOND_GROUP_CASES() { TRY_PRODUCTIONS(); }
