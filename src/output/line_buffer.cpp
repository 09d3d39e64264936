// The document's line buffer: characters collected one at a time, lines of at
// most 80 characters broken where PaV allows it.
#include "driver/driver.h"
#include "input/input.h"
#include "names/names.h"
#include "output/output.h"

ASCII_CODE OUT_BUF[LINE_LENGTH + 1];
int OUT_PTR;
int32_t OUT_LINE;
EIGHT_BITS DIG[5];

void INIT_OUTPUT() {
  OUT_PTR = 1;
  OUT_LINE = 1;
  OUT_BUF[1] = 'c';
  OUT_BUF[0] = '\\';
}

void OUT_STR(const char* s) {
  for (; *s != '\0'; ++s) OUT_CHAR(static_cast<ASCII_CODE>(*s));
}

void FLUSH_BUFFER(int B, bool PER_CENT, bool CARRYOVER) {
  int J = B;
  if (!PER_CENT)
    while (J > 0 && OUT_BUF[J] == ' ') --J;
  PAV_WRITE_LINE(OUT_BUF + 1, J, PER_CENT);
  ++OUT_LINE;
  if (CARRYOVER) {
    // A line broken inside a PaV comment goes on inside the comment.
    for (int k = 1; k <= J; ++k) {
      if (OUT_BUF[k] == '%' && (k == 1 || OUT_BUF[k - 1] != '\\')) {
        OUT_BUF[B] = '%';
        --B;
        break;
      }
    }
  }
  if (B < OUT_PTR)
    for (int k = B + 1; k <= OUT_PTR; ++k) OUT_BUF[k - B] = OUT_BUF[k];
  OUT_PTR -= B;
}

void FINISH_LINE() {
  if (OUT_PTR > 0) {
    FLUSH_BUFFER(OUT_PTR, false, false);
    return;
  }
  for (int k = 0; k <= LIMIT; ++k)
    if (BUFFER[k] != ' ' && BUFFER[k] != 9) return;
  FLUSH_BUFFER(0, false, false);
}

void BREAK_OUT() {
  int k = OUT_PTR;
  for (;;) {
    if (k == 0) {
      CONSOLE_NEWLINE();
      CONSOLE_TEXT("! Строку нужно разорвать (строка выходного файла ");
      CONSOLE_NUMBER(OUT_LINE);
      CONSOLE_TEXT("):");
      CONSOLE_NEWLINE();
      for (int j = 1; j < OUT_PTR; ++j) CONSOLE_BYTE(XCHR[OUT_BUF[j]]);
      CONSOLE_NEWLINE();
      MARK_WARNING();
      FLUSH_BUFFER(OUT_PTR - 1, true, true);
      return;
    }
    ASCII_CODE d = OUT_BUF[k];
    if (d == ' ') {
      FLUSH_BUFFER(k, false, true);
      return;
    }
    // A control sequence may start the next line, but never right after a
    // "%" that begins the line: that break would leave the buffer full.
    if (d == '\\' && OUT_BUF[k - 1] != '\\' && !(k == 2 && OUT_BUF[1] == '%')) {
      FLUSH_BUFFER(k - 1, true, true);
      return;
    }
    --k;
  }
}

void OUT_MOD(int M) {
  int k = 0;
  int a = M;
  do {
    DIG[k++] = static_cast<EIGHT_BITS>(a % 10);
    a /= 10;
  } while (a != 0 && k < 5);
  do {
    --k;
    OUT_CHAR(static_cast<ASCII_CODE>('0' + DIG[k]));
  } while (k > 0);
  if (M >= 0 && M <= MAX_MODULES && CHANGED_MODULE[M]) OUT_STR("\\*");
}

void OUT_NAME(int P) {
  OUT_CHAR('{');
  const ASCII_CODE* s = NAME_BYTES(P);
  for (int i = 0, n = NAME_LENGTH(P); i < n; ++i) {
    if (s[i] == '_') OUT_CHAR('\\');
    OUT_CHAR(s[i]);
  }
  OUT_CHAR('}');
}
