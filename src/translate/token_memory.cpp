// Token memory and the scrap store, with the primitive operations on them and
// the room checks that guard their fixed capacities.
#include "driver/driver.h"
#include "translate/translate.h"

// Texts lie end to end in TOK_MEM, text p running from TOK_START[p] up to TOK_START[p + 1]. Tokens
// join the open text TEXT_PTR until FREEZE_TEXT closes it. A scrap pairs a category in CAT with a
// text number in TRANS.
SIXTEEN_BITS TOK_MEM[MAX_TOKS + 1 + SPARE];
SIXTEEN_BITS TOK_START[MAX_TEXTS + 1 + SPARE];
int TEXT_PTR;
int TOK_PTR;
int MAX_TOK_PTR;
int MAX_TXT_PTR;

EIGHT_BITS CAT[MAX_SCRAPS + 1 + SPARE];
SIXTEEN_BITS TRANS[MAX_SCRAPS + 1 + SPARE];
int SCRAP_BASE;
int SCRAP_PTR;
int PP;
int LO_PTR;
int HI_PTR;
int MAX_SCR_PTR;

void INIT_TOKENS_AND_SCRAPS() {
  TOK_PTR = 1;
  TEXT_PTR = 1;
  // Equal starts make text 0 empty; APP_EMPTY_SCRAP relies on it.
  TOK_START[0] = 1;
  TOK_START[1] = 1;
  MAX_TOK_PTR = 1;
  MAX_TXT_PTR = 1;
  SCRAP_BASE = 1;
  SCRAP_PTR = 0;
  MAX_SCR_PTR = 0;
}

void APP_STR(const char* s) {
  // Where char is signed, byte 0x80 would otherwise be stored as 0xFF80.
  for (; *s != '\0'; ++s) APP(static_cast<unsigned char>(*s));
}

void APP_GUARDED(int x) {
  if (TOK_PTR + 2 > MAX_TOKS) CAPACITY_EXCEEDED("лексем");
  APP(x);
}

void RAISE_HIGH_WATER_MARKS(bool scraps) {
  if (scraps && SCRAP_PTR > MAX_SCR_PTR) MAX_SCR_PTR = SCRAP_PTR;
  if (TOK_PTR > MAX_TOK_PTR) MAX_TOK_PTR = TOK_PTR;
  if (TEXT_PTR > MAX_TXT_PTR) MAX_TXT_PTR = TEXT_PTR;
}

void CHECK_SCRAP_ROOM() {
  if (SCRAP_PTR + 4 > MAX_SCRAPS || TOK_PTR + 6 > MAX_TOKS || TEXT_PTR + 4 > MAX_TEXTS) {
    // The fatal exit prints these marks in its statistics, so they are raised first.
    RAISE_HIGH_WATER_MARKS(true);
    CAPACITY_EXCEEDED("кусочков/лексем/текстов");
  }
}
