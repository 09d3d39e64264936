// Output writer: the document's line buffer with its breaking rules, and the
// copying of documentation text and comments.
#pragma once

#include "driver/driver.h"

extern ASCII_CODE OUT_BUF[LINE_LENGTH + 1];
extern int OUT_PTR;
extern int32_t OUT_LINE;
extern EIGHT_BITS DIG[5];

void INIT_OUTPUT();
void BREAK_OUT();
inline void OUT_CHAR(ASCII_CODE ch) {
  if (OUT_PTR == LINE_LENGTH) BREAK_OUT();
  OUT_BUF[++OUT_PTR] = ch;
}
void OUT_STR(const char* s);  // each character through OUT_CHAR
void FLUSH_BUFFER(int B, bool PER_CENT, bool CARRYOVER);
void FINISH_LINE();
void OUT_MOD(int M);
void OUT_NAME(int P);

void COPY_LIMBO();
EIGHT_BITS COPY_PAV();
EIGHT_BITS COPY_COMMENT(EIGHT_BITS BAL);
