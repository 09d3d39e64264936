// Module names: a binary search tree over the name table, found by full
// name (MOD_LOOKUP) or by an abbreviation ending in "..." (PREFIX_LOOKUP).
#include "driver/driver.h"
#include "names/names.h"

// Both searches expect their text in MOD_TEXT[1..L] and walk down from ILK[0], to smaller names
// through LINK and to greater ones through ILK, as COMPARE directs. MOD_LOOKUP adds a name it does
// not find; PREFIX_LOOKUP only reads the tree. Either returns 0 when it has no name to give.
ASCII_CODE MOD_TEXT[LONGEST_NAME + 1];
NAME_POINTER CUR_MODULE;

namespace {

enum COMPARISON { LESS, EQUAL, GREATER, PREFIX, EXTENSION };

// Ё and ё are placed right after Е and е; every other code is its own rank.
inline int RANK(int c) {
  // Codes 133 and 134 rank 266 and 268, so 267 falls between them.
  if (c == 240) return 133 * 2 + 1;
  if (c == 241) return 165 * 2 + 1;
  return c * 2;
}

COMPARISON COMPARE(int L, int P) {
  const ASCII_CODE* s = NAME_BYTES(P);
  int n = NAME_LENGTH(P);
  int I = 0, J = 1;
  while (I < n && J <= L && s[I] == MOD_TEXT[J]) {
    ++I;
    ++J;
  }
  if (I == n) return J > L ? EQUAL : EXTENSION;
  if (J > L) return PREFIX;
  return RANK(MOD_TEXT[J]) < RANK(s[I]) ? LESS : GREATER;
}

}  // namespace

NAME_POINTER MOD_LOOKUP(int L) {
  int P = ILK[0];
  int Q = 0;
  // In an empty tree GREATER and Q = 0 stand, which hangs the first name on ILK[0].
  COMPARISON C = GREATER;
  while (P != 0) {
    C = COMPARE(L, P);
    Q = P;
    if (C == LESS) P = LINK[Q];
    else if (C == GREATER) P = ILK[Q];
    else break;
  }
  if (P != 0) {
    if (C == EQUAL) return static_cast<NAME_POINTER>(P);
    // One name begins the other; nothing is stored, so no name added here is a prefix of another.
    REPORT_ERROR("! Имена разделов не совместимы");
    return 0;
  }
  int W = NAME_PTR % 2;
  if (BYTE_PTR[W] + L > MAX_BYTES) CAPACITY_EXCEEDED("памяти байтов");
  if (NAME_PTR + 2 > MAX_NAMES) CAPACITY_EXCEEDED("имён");
  P = NAME_PTR;
  if (C == LESS) LINK[Q] = static_cast<SIXTEEN_BITS>(P);
  else ILK[Q] = static_cast<SIXTEEN_BITS>(P);
  LINK[P] = 0;
  ILK[P] = 0;
  XREF[P] = 0;
  for (int i = 0; i < L; ++i) BYTE_MEM[W][BYTE_PTR[W] + i] = MOD_TEXT[i + 1];
  BYTE_PTR[W] += L;
  BYTE_START[NAME_PTR + 2] = static_cast<SIXTEEN_BITS>(BYTE_PTR[W]);
  ++NAME_PTR;
  return static_cast<NAME_POINTER>(P);
}

NAME_POINTER PREFIX_LOOKUP(int L) {
  int P = ILK[0];
  int Q = 0;
  int COUNT = 0;
  int R = 0;
  while (P != 0) {
    COMPARISON C = COMPARE(L, P);
    if (C == LESS) {
      P = LINK[P];
    } else if (C == GREATER) {
      P = ILK[P];
    } else {
      R = P;
      ++COUNT;
      // The right subtree waits in Q while the left is searched. A further match overwrites Q, but
      // COUNT is then already above 1.
      Q = ILK[P];
      P = LINK[P];
    }
    if (P == 0) {
      P = Q;
      Q = 0;
    }
  }
  if (COUNT == 0) REPORT_ERROR("! Нет подходящего имени");
  if (COUNT > 1) REPORT_ERROR("! Префикс неоднозначен");
  return static_cast<NAME_POINTER>(R);
}
