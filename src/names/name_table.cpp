// The name table: identifiers, reserved words and index entries found by
// hashing; module names share its storage (see module_names.cpp).
#include "driver/driver.h"
#include "input/input.h"
#include "names/names.h"

// ID_LOOKUP finds the text in BUFFER[ID_FIRST..ID_LOC-1] or adds it, once INIT_NAME_TABLE has run.
// Names go by the parity of their number into the two rows of BYTE_MEM, so name P ends where name
// P + 2 starts. For hashed names LINK is the chain of one hash value and ILK the type; module
// names use both as tree links.
ASCII_CODE BYTE_MEM[2][MAX_BYTES + 1];
SIXTEEN_BITS BYTE_START[MAX_NAMES + 1];
int BYTE_PTR[2];
int NAME_PTR;
SIXTEEN_BITS LINK[MAX_NAMES + 1];
SIXTEEN_BITS ILK[MAX_NAMES + 1];
SIXTEEN_BITS XREF[MAX_NAMES + 1];
SIXTEEN_BITS HASH[HASH_SIZE + 1];
int ID_FIRST;
int ID_LOC;

void INIT_NAME_TABLE() {
  BYTE_START[0] = BYTE_START[1] = BYTE_START[2] = 0;
  BYTE_PTR[0] = BYTE_PTR[1] = 0;
  // Index 0 is never given out, so it can end chains and mean "no name".
  NAME_PTR = 1;
  ILK[0] = 0;
  XREF[0] = 0;
  LINK[0] = 0;
  for (int h = 0; h <= HASH_SIZE; ++h) HASH[h] = 0;
}

NAME_POINTER ID_LOOKUP(int T) {
  int L = ID_LOC - ID_FIRST;
  int H = BUFFER[ID_FIRST];
  for (int I = ID_FIRST + 1; I < ID_LOC; ++I) {
    // H is below HASH_SIZE (or 256 at first), so 2H + c is below 3 HASH_SIZE.
    H = H + H + BUFFER[I];
    if (H >= HASH_SIZE) H -= HASH_SIZE;
    if (H >= HASH_SIZE) H -= HASH_SIZE;
  }
  int P = HASH[H];
  while (P != 0) {
    // Type 0 also accepts an entry of type above 3; types 1 to 3 must be asked for exactly, so one
    // spelling may have several entries.
    if (NAME_LENGTH(P) == L && (ILK[P] == T || (T == 0 && ILK[P] > 3))) {
      const ASCII_CODE* s = NAME_BYTES(P);
      int i = 0;
      while (i < L && s[i] == BUFFER[ID_FIRST + i]) ++i;
      if (i == L) return static_cast<NAME_POINTER>(P);
    }
    P = LINK[P];
  }
  P = NAME_PTR;
  int W = NAME_PTR % 2;
  if (BYTE_PTR[W] + L > MAX_BYTES) CAPACITY_EXCEEDED("памяти байтов");
  // BYTE_START[NAME_PTR + 2] is written below and must stay within MAX_NAMES.
  if (NAME_PTR + 2 > MAX_NAMES) CAPACITY_EXCEEDED("имён");
  LINK[P] = HASH[H];
  HASH[H] = static_cast<SIXTEEN_BITS>(P);
  for (int i = 0; i < L; ++i) BYTE_MEM[W][BYTE_PTR[W] + i] = BUFFER[ID_FIRST + i];
  BYTE_PTR[W] += L;
  BYTE_START[NAME_PTR + 2] = static_cast<SIXTEEN_BITS>(BYTE_PTR[W]);
  ++NAME_PTR;
  ILK[P] = static_cast<SIXTEEN_BITS>(T);
  XREF[P] = 0;
  return static_cast<NAME_POINTER>(P);
}

void PRINT_ID(int P) {
  if (P < 0 || P >= NAME_PTR) {
    CONSOLE_TEXT("НЕВОЗМОЖНО");
    return;
  }
  const ASCII_CODE* s = NAME_BYTES(P);
  for (int i = 0, n = NAME_LENGTH(P); i < n; ++i) CONSOLE_BYTE(XCHR[s[i]]);
}
