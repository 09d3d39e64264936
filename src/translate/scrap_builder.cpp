// The scrap builder: scanner tokens turned into scraps, one category and one
// translation each.
#include "driver/driver.h"
#include "input/input.h"
#include "names/names.h"
#include "scanner/scanner.h"
#include "translate/translate.h"

namespace {

// Maps scanner tokens to scraps. PASCAL_PARSE loops over the tokens and hands strings and
// identifiers to their own helpers and the rest to EASY_CASES. Reserved words often produce
// additional empty scraps, which steer the grammar without printing anything, so the scraps
// emitted here and the rows in GRAMMAR have to be changed together.
bool NEEDS_ESCAPE(int c) {
  switch (c) {
    case ' ': case '#': case '$': case '%': case '&': case '\'': case '\\':
    case '^': case '_': case '`': case '{': case '}': case '~':
      return true;
    default:
      return false;
  }
}

// A quoted string or the text of "@=...@>".
void STRING_SCRAP() {
  APP('\\');
  APP(NEXT_CONTROL == CODE_VERBATIM ? '=' : '.');
  APP('{');
  for (int j = ID_FIRST; j < ID_LOC; ++j) {
    if (NEEDS_ESCAPE(BUFFER[j])) APP('\\');
    if (BUFFER[j] == '@') {
      // Stepping to the second sign makes "@@" come out as one character.
      if (BUFFER[j + 1] == '@') ++j;
      else REPORT_ERROR("! Знак @ в строках должен удваиваться");
    }
    // Unmarked, a value above 127 would be taken for a format code when the text is rendered.
    if (BUFFER[j] > 127) APP_GUARDED(FMT_CYR_MARK);
    APP_GUARDED(BUFFER[j]);
  }
  APP('}');
  APP_SCRAP(CAT_SIMPLE);
}

// The PaV text of "@t...@>", boxed and copied unescaped.
void TYPESET_STRING_SCRAP() {
  APP_STR("\\hbox{");
  for (int j = ID_FIRST; j < ID_LOC; ++j) {
    if (BUFFER[j] > 127) APP_GUARDED(FMT_CYR_MARK);
    APP_GUARDED(BUFFER[j]);
  }
  APP('}');
  APP_SCRAP(CAT_SIMPLE);
}

// Before else, end and until: an empty terminator unless one is there.
void TERMINATOR_RULE() {
  // The test against SCRAP_BASE keeps a nested fragment from accepting the terminator of the
  // enclosing one. In "x end" the added scrap lets SIMPLE TERM become a statement before the
  // closing word.
  if (SCRAP_PTR < SCRAP_BASE || (CAT[SCRAP_PTR] != CAT_TERMINATOR && CAT[SCRAP_PTR] != CAT_SEMICOLON))
    APP_EMPTY_SCRAP(CAT_TERMINATOR);
}

// Returns true when the identifier turned out to be an operator word, whose
// operator code now stands in NEXT_CONTROL.
bool IDENTIFIER_SCRAPS() {
  int p = ID_LOOKUP(ILK_NORMAL);
  switch (ILK[p]) {
    case ILK_NORMAL: case ILK_ARRAY: case ILK_CONST: case ILK_DIV: case ILK_DO:
    case ILK_FOR: case ILK_GOTO: case ILK_NIL: case ILK_TO:
      SUB_CASES(p);
      break;
    case ILK_BEGIN:
      APP(FMT_FORCE); APP(RESERVED_FLAG + p); APP(FMT_CANCEL);
      APP_SCRAP(CAT_BEGIN);
      // The empty intro joins the first statement through INTRO STMT, which puts a space and an
      // optional break between it and the opening word.
      APP_EMPTY_SCRAP(CAT_INTRO_WORD);
      break;
    case ILK_CASE:
      // The empty scrap in front tells this head from other clauses: CASE CLAUSE becomes a case
      // head, whereas a bare CLAUSE takes the next statement.
      APP_EMPTY_SCRAP(CAT_CASE);
      APP(FMT_FORCE); APP(RESERVED_FLAG + p);
      APP_SCRAP(CAT_HEAD_START);
      break;
    case ILK_ELSE:
      TERMINATOR_RULE();
      APP(FMT_FORCE); APP(FMT_BACKUP); APP(RESERVED_FLAG + p);
      APP_SCRAP(CAT_ELSE);
      break;
    case ILK_END:
      TERMINATOR_RULE();
      APP(FMT_FORCE); APP(RESERVED_FLAG + p);
      APP_SCRAP(CAT_CLOSE);
      break;
    case ILK_IF:
      // Marks the coming clause as conditional, so that COND CLAUSE STMT ELSE can apply. Without
      // it the clause would close after one statement and leave no place for an else part.
      APP_EMPTY_SCRAP(CAT_CONDITION);
      APP(FMT_FORCE); APP(RESERVED_FLAG + p);
      APP_SCRAP(CAT_HEAD_START);
      break;
    case ILK_PROCEDURE:
      APP(FMT_FORCE); APP(FMT_BACKUP); APP(RESERVED_FLAG + p); APP(FMT_CANCEL);
      APP_SCRAP(CAT_PROC_HEAD);
      // The indentation opened here is closed by the OUTDENT of the PROC BEGIN CLOSE TERM rule.
      APP(FMT_INDENT); APP('\\'); APP(' ');
      APP_SCRAP(CAT_INTRO_WORD);
      break;
    case ILK_RECORD:
      APP(RESERVED_FLAG + p);
      APP_SCRAP(CAT_RECORD_HEAD);
      APP_EMPTY_SCRAP(CAT_INTRO_WORD);
      break;
    case ILK_REPEAT:
      // This indentation is closed through the empty clause that the until case appends: CLAUSE
      // STMT ends with an OUTDENT.
      APP(FMT_FORCE); APP(FMT_INDENT); APP(RESERVED_FLAG + p); APP(FMT_CANCEL);
      APP_SCRAP(CAT_BEGIN);
      APP_EMPTY_SCRAP(CAT_INTRO_WORD);
      break;
    case ILK_UNTIL:
      TERMINATOR_RULE();
      APP(FMT_FORCE); APP(FMT_BACKUP); APP(RESERVED_FLAG + p);
      APP_SCRAP(CAT_CLOSE);
      APP_EMPTY_SCRAP(CAT_CLAUSE);
      break;
    case ILK_VAR:
      APP(FMT_FORCE); APP(FMT_BACKUP); APP(RESERVED_FLAG + p); APP(FMT_CANCEL);
      APP_SCRAP(CAT_VAR_HEAD);
      APP_EMPTY_SCRAP(CAT_INTRO_WORD);
      break;
    case ILK_LOOP:
      // A head start and a head end with nothing between them reduce to a clause, so the loop word
      // takes one statement like a head without a condition.
      APP(FMT_FORCE); APP('\\'); APP('~');
      APP_SCRAP(CAT_HEAD_START);
      APP(RESERVED_FLAG + p);
      APP_SCRAP(CAT_HEAD_END);
      break;
    default:
      if (ILK[p] >= ILK_OPERATOR_WORD) {
        // The ILK value is the operator code plus an offset, and subtracting the offset lets
        // EASY_CASES treat the word like the matching symbol.
        NEXT_CONTROL = ILK[p] - ILK_OPERATOR_WORD;
        return true;
      }
      break;
  }
  return false;
}

void MATH_STR(const char* s) {
  APP_STR(s);
  APP_SCRAP(CAT_MATH);
}

}  // namespace

void EASY_CASES() {
  int c = NEXT_CONTROL;
  switch (c) {
    case CODE_IGNORE: case '|': case CODE_INDEX_ROMAN: case CODE_INDEX_USER:
    case CODE_INDEX_TYPEWRITER:
      // These codes add no scrap, so a bar can be used to start a parse.
      return;
    case CODE_AND_SIGN: MATH_STR("\\W"); return;
    case CODE_NOT_SIGN: MATH_STR("\\R"); return;
    case CODE_IN_SIGN: MATH_STR("\\in"); return;
    case CODE_OR_SIGN: MATH_STR("\\V"); return;
    case CODE_ASSIGN: MATH_STR("\\K"); return;
    case CODE_NOT_EQUAL: MATH_STR("\\I"); return;
    case CODE_LESS_EQUAL: MATH_STR("\\L"); return;
    case CODE_GREATER_EQUAL: MATH_STR("\\G"); return;
    case CODE_EQUIVALENCE: MATH_STR("\\S"); return;
    case CODE_DOUBLE_DOT: MATH_STR("\\to"); return;
    case '#': case '$': case '%': case '^': case '_':
      APP('\\'); APP(c); APP_SCRAP(CAT_MATH); return;
    case '(': case '[':
      APP(c); APP_SCRAP(CAT_OPEN); return;
    case ')': case ']':
      APP(c); APP_SCRAP(CAT_CLOSE); return;
    case '*': MATH_STR("\\ast"); return;
    case ',':
      // The character after the break code is its argument and is not printed as a digit of the
      // text.
      APP(','); APP(FMT_OPT_BREAK); APP('9'); APP_SCRAP(CAT_MATH); return;
    case '.': case '0': case '1': case '2': case '3': case '4': case '5': case '6':
    case '7': case '8': case '9':
      // Each digit or point is a scrap of its own, and the SIMPLE SIMPLE rule joins them, so 12
      // starts as two scraps.
      APP(c); APP_SCRAP(CAT_SIMPLE); return;
    case ';': APP(';'); APP_SCRAP(CAT_SEMICOLON); return;
    case ':': APP(':'); APP_SCRAP(CAT_COLON); return;
    // The brace stays open here and is closed by the EXP rows of the grammar, after the sign and
    // digits.
    case CODE_EXPONENT: APP_STR("\\E{"); APP_SCRAP(CAT_EXPONENT); return;
    case CODE_COMMENT_OPEN: MATH_STR("\\B"); return;
    case CODE_COMMENT_CLOSE: MATH_STR("\\T"); return;
    case CODE_OCTAL: APP_OCTAL(); return;
    case CODE_HEX: APP_HEX(); return;
    case CODE_CHECKSUM: APP_STR("\\)"); APP_SCRAP(CAT_SIMPLE); return;
    case CODE_FORCE_LINE: APP_STR("\\]"); APP_SCRAP(CAT_SIMPLE); return;
    case CODE_THIN_SPACE: MATH_STR("\\,"); return;
    case CODE_MATH_BREAK: APP(FMT_OPT_BREAK); APP('0'); APP_SCRAP(CAT_SIMPLE); return;
    case CODE_LINE_BREAK: APP(FMT_FORCE); APP_COMMENT(); return;
    case CODE_BIG_LINE_BREAK: APP(FMT_BIG_FORCE); APP_COMMENT(); return;
    case CODE_NO_LINE_BREAK:
      APP(FMT_BIG_CANCEL); APP('\\'); APP(' '); APP(FMT_BIG_CANCEL); APP_COMMENT(); return;
    // Acts as a semicolon for the grammar but prints nothing.
    case CODE_INVISIBLE_SEMI: APP_EMPTY_SCRAP(CAT_SEMICOLON); return;
    case CODE_JOIN: MATH_STR("\\J"); return;
    default:
      APP(c); APP_SCRAP(CAT_MATH); return;
  }
}

void PASCAL_PARSE() {
  while (NEXT_CONTROL < CODE_FORMAT) {
    // Checked before each token, since one token can append several scraps and texts.
    CHECK_SCRAP_ROOM();
    switch (NEXT_CONTROL) {
      case CODE_STRING:
      case CODE_VERBATIM:
        STRING_SCRAP();
        break;
      case CODE_IDENTIFIER:
        if (IDENTIFIER_SCRAPS()) EASY_CASES();
        break;
      case CODE_TYPESET_STRING:
        TYPESET_STRING_SCRAP();
        break;
      default:
        EASY_CASES();
        break;
    }
    NEXT_CONTROL = GET_NEXT();
    // Tested only after a new token is fetched, so a bar present on entry is passed over while the
    // next one ends the fragment. A brace returns control to OUTER_PARSE for the comment.
    if (NEXT_CONTROL == '|' || NEXT_CONTROL == '{') return;
  }
}
