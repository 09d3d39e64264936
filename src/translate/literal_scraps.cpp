// Scraps for ordinary identifiers and the simple reserved words, comments and
// line-break controls attached to the scrap before them, and octal and
// hexadecimal constants read straight from the line.
#include "driver/driver.h"
#include "input/input.h"
#include "names/names.h"
#include "translate/translate.h"

// Appends tokens for the simplest inputs and closes them into scraps whose categories the grammar
// later combines. Comments and line breaks get no category of their own. They are merged into the
// translation of the preceding scrap, so the productions need no rows for them.
void SUB_CASES(int p) {
  switch (ILK[p]) {
    case ILK_NORMAL:
      APP(IDENT_FLAG + p); APP_SCRAP(CAT_SIMPLE); break;
    case ILK_ARRAY:
      APP(RESERVED_FLAG + p); APP_SCRAP(CAT_HEAD_START); break;
    case ILK_CONST:
      APP(FMT_FORCE); APP(FMT_BACKUP); APP(RESERVED_FLAG + p); APP_SCRAP(CAT_INTRO_WORD); break;
    case ILK_DIV:
      APP(FMT_MATH_BINARY); APP(RESERVED_FLAG + p); APP('}'); APP_SCRAP(CAT_MATH); break;
    case ILK_DO:
      APP(RESERVED_FLAG + p); APP_SCRAP(CAT_HEAD_END); break;
    case ILK_FOR:
      APP(FMT_FORCE); APP(RESERVED_FLAG + p); APP_SCRAP(CAT_HEAD_START); break;
    case ILK_GOTO:
      APP(RESERVED_FLAG + p); APP_SCRAP(CAT_INTRO_WORD); break;
    case ILK_NIL:
      APP(RESERVED_FLAG + p); APP_SCRAP(CAT_SIMPLE); break;
    case ILK_TO:
      APP(FMT_MATH_RELATION); APP(RESERVED_FLAG + p); APP('}'); APP_SCRAP(CAT_MATH); break;
    default:
      break;
  }
}

void APP_COMMENT() {
  FREEZE_TEXT();
  int c = TEXT_PTR - 1;
  // Text can hang only on a scrap of this fragment whose category lies between CAT_HEAD_END and
  // CAT_TERMINATOR. Otherwise an empty terminator is added to carry it, and its translation is
  // replaced below.
  if (SCRAP_PTR < SCRAP_BASE || CAT[SCRAP_PTR] < CAT_HEAD_END || CAT[SCRAP_PTR] > CAT_TERMINATOR)
    APP_EMPTY_SCRAP(CAT_TERMINATOR);
  else
    APP(TEXT_FLAG + TRANS[SCRAP_PTR]);
  APP(TEXT_FLAG + c);
  TRANS[SCRAP_PTR] = static_cast<SIXTEEN_BITS>(TEXT_PTR);
  FREEZE_TEXT();
}

namespace {
void APP_DIGITS(const char* head, bool hex) {
  APP_STR(head);
  for (;;) {
    int c = BUFFER[LOC];
    // Lower-case letters end a hexadecimal constant. An octal 178 takes 1 and 7 and leaves LOC on
    // the 8 for the scanner.
    bool digit = (c >= '0' && c <= '7') || (hex && ((c >= '8' && c <= '9') || (c >= 'A' && c <= 'F')));
    if (!digit) break;
    APP_GUARDED(c);
    ++LOC;
  }
  APP('}');
  APP_SCRAP(CAT_SIMPLE);
}
}  // namespace

void APP_OCTAL() { APP_DIGITS("\\O{", false); }

void APP_HEX() { APP_DIGITS("\\H{", true); }
