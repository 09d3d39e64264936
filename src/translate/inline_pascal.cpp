// Pascal text between bars, translated on its own above any pending scraps,
// and the parsing of definitions and code parts with their comments.
#include "driver/driver.h"
#include "output/output.h"
#include "scanner/scanner.h"
#include "translate/translate.h"

// Raises SCRAP_BASE past the waiting scraps so that parsing and reduction see just the new
// fragment, then drops its scraps and restores the base. The outer loop alternates between code
// and brace comments. A comment is built as text pieces, with a nested translation inserted
// wherever a bar interrupts it, and is finally attached to the scrap before it.
TEXT_POINTER PASCAL_TRANSLATE() {
  int SAVE_BASE = SCRAP_BASE;
  SCRAP_BASE = SCRAP_PTR + 1;
  PASCAL_PARSE();
  if (NEXT_CONTROL != '|') REPORT_ERROR("! Пропущен \"|\" после текста Паскаля");
  if (TOK_PTR + 2 > MAX_TOKS) CAPACITY_EXCEEDED("лексем");
  APP(FMT_CANCEL);
  APP_COMMENT();
  TEXT_POINTER P = TRANSLATE();
  if (SCRAP_PTR > MAX_SCR_PTR) MAX_SCR_PTR = SCRAP_PTR;
  SCRAP_PTR = SCRAP_BASE - 1;
  SCRAP_BASE = SAVE_BASE;
  return P;
}

void OUTER_PARSE() {
  while (NEXT_CONTROL < CODE_FORMAT) {
    if (NEXT_CONTROL != '{') {
      PASCAL_PARSE();
      continue;
    }
    if (TOK_PTR + 7 > MAX_TOKS || TEXT_PTR + 3 > MAX_TEXTS || SCRAP_PTR >= MAX_SCRAPS) {
      RAISE_HIGH_WATER_MARKS(true);
      CAPACITY_EXCEEDED("лексем/такстов/кусочков");
    }
    APP_STR("\\C{");
    EIGHT_BITS BAL = COPY_COMMENT(1);
    // The bar is a dummy token: EASY_CASES makes no scrap of it, so PASCAL_PARSE moves on to
    // GET_NEXT. This serves the first bar part and also the code after a comment that had no bars.
    NEXT_CONTROL = '|';
    while (BAL > 0) {
      int P = TEXT_PTR;
      FREEZE_TEXT();
      TEXT_POINTER Q = PASCAL_TRANSLATE();
      APP(TEXT_FLAG + P);
      APP(INNER_TEXT_FLAG + Q);
      if (NEXT_CONTROL == '|') BAL = COPY_COMMENT(BAL);
      else BAL = 0;
    }
    APP(FMT_FORCE);
    APP_COMMENT();
  }
}
