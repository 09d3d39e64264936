// The reduction engine: the scraps of one fragment reduced by the grammar,
// left to right, into a single translation.
#include "driver/driver.h"
#include "translate/translate.h"

// Reduces scraps in place: TRANSLATE copies unread scraps down into a four-scrap window at PP, and
// a production shortens the list through RED or SQ. Reduced scraps end at LO_PTR and unread ones
// begin at HI_PTR, so the gap between them grows with each shortening.
void RED(int j, int k, int c, int d) {
  CAT[j] = static_cast<EIGHT_BITS>(c);
  TRANS[j] = static_cast<SIXTEEN_BITS>(TEXT_PTR);
  FREEZE_TEXT();
  if (k > 1) {
    // Closes the gap. With j 5, k 3 and LO_PTR 9, scraps 8 and 9 move to 6 and 7, and LO_PTR
    // becomes 7.
    for (int i = j + k; i <= LO_PTR; ++i) {
      CAT[i - k + 1] = CAT[i];
      TRANS[i - k + 1] = TRANS[i];
    }
    LO_PTR = LO_PTR - k + 1;
  }
  // Moving back must stop at SCRAP_BASE, because the scraps below belong to an enclosing fragment.
  PP = PP + d >= SCRAP_BASE ? PP + d : SCRAP_BASE;
}

void SQ(int j, int k, int c, int d) {
  if (k == 1) {
    CAT[j] = static_cast<EIGHT_BITS>(c);
    PP = PP + d >= SCRAP_BASE ? PP + d : SCRAP_BASE;
    return;
  }
  for (int i = j; i < j + k; ++i) APP(TEXT_FLAG + TRANS[i]);
  RED(j, k, c, d);
}

TEXT_POINTER TRANSLATE() {
  PP = SCRAP_BASE;
  LO_PTR = PP - 1;
  HI_PTR = PP;
  for (;;) {
    // Fill the window PP..PP+3 from the scraps not yet looked at.
    if (LO_PTR < PP + 3) {
      while (HI_PTR <= SCRAP_PTR && LO_PTR != PP + 3) {
        ++LO_PTR;
        CAT[LO_PTR] = CAT[HI_PTR];
        TRANS[LO_PTR] = TRANS[HI_PTR];
        ++HI_PTR;
      }
      // Zeros are written only once the unread scraps have run out, so none is overwritten.
      for (int i = LO_PTR + 1; i <= PP + 3; ++i) CAT[i] = 0;
    }
    if (TOK_PTR + 8 > MAX_TOKS || TEXT_PTR + 4 > MAX_TEXTS) {
      RAISE_HIGH_WATER_MARKS(false);
      CAPACITY_EXCEEDED("лексем/текстов");
    }
    if (PP > LO_PTR) break;
    switch (CAT[PP]) {
      case 0: case CAT_SIMPLE: case CAT_MATH: case CAT_INTRO_WORD: case CAT_OPEN:
      case CAT_BEGIN: case CAT_CLOSE:
        FIVE_CASES();
        break;
      case CAT_HEAD_START:
        ALPHA_CASES();
        break;
      case CAT_SEMICOLON: case CAT_TERMINATOR: case CAT_STATEMENT: case CAT_CONDITION:
      case CAT_CLAUSE: case CAT_EXPONENT: case CAT_PROC_HEAD: case CAT_CASE_HEAD:
      case CAT_RECORD_HEAD: case CAT_VAR_HEAD: case CAT_ELSE: case CAT_CASE:
      case CAT_MODULE_REF:
        SECOND_GROUP_CASES();
        break;
      default:
        ++PP;
        break;
    }
  }
  // A single scrap outside math already has a finished text. Otherwise the leftover scraps are
  // joined with spaces, and each math scrap gets its own dollar signs.
  if (LO_PTR == SCRAP_BASE && CAT[LO_PTR] != CAT_MATH) return TRANS[LO_PTR];
  for (int j = SCRAP_BASE; j <= LO_PTR; ++j) {
    if (j != SCRAP_BASE) APP(' ');
    if (CAT[j] == CAT_MATH) APP('$');
    APP(TEXT_FLAG + TRANS[j]);
    if (CAT[j] == CAT_MATH) APP('$');
    if (TOK_PTR + 6 > MAX_TOKS) CAPACITY_EXCEEDED("лексем");
  }
  FREEZE_TEXT();
  return static_cast<TEXT_POINTER>(TEXT_PTR - 1);
}
