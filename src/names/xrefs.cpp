// Cross-reference lists: for every name, the modules where it occurs, with
// definitions marked.
#include "driver/driver.h"
#include "names/names.h"
#include "phases/phases.h"

// Builds linked lists in XMEM whose heads lie in XREF, for identifiers and for module names. Entry
// 0 is a sentinel with number 0, so an empty list can be read without a special test. Both
// insertion routines take the current module from MODULE_COUNT and use up their one-shot switch.
XREF_ENTRY XMEM[MAX_REFS + 1];
int XREF_PTR;
int XREF_SWITCH;
int MOD_XREF_SWITCH;

void INIT_XREFS() {
  XREF_PTR = 0;
  XREF_SWITCH = 0;
  MOD_XREF_SWITCH = 0;
  XMEM[0].NUM_FIELD = 0;
  XMEM[0].XLINK_FIELD = 0;
}

namespace {
int NEW_ENTRY(int num, int next) {
  if (XREF_PTR == MAX_REFS) CAPACITY_EXCEEDED("перекрёстных ссылок");
  ++XREF_PTR;
  XMEM[XREF_PTR].NUM_FIELD = static_cast<SIXTEEN_BITS>(num);
  XMEM[XREF_PTR].XLINK_FIELD = static_cast<SIXTEEN_BITS>(next);
  return XREF_PTR;
}
}  // namespace

void NEW_XREF(int P) {
  // Reserved words and one-character names are listed only where they are defined.
  if (XREF_SWITCH == 0 && (ILK[P] > 3 || BYTE_START[P] + 1 == BYTE_START[P + 2])) return;
  int M = MODULE_COUNT + XREF_SWITCH;
  XREF_SWITCH = 0;
  int Q = XREF[P];
  if (Q != 0) {
    int N = XMEM[Q].NUM_FIELD;
    if (N == M || N == M + DEF_MARK) return;
    // A use followed by a definition in the same module is upgraded in place: 12 becomes 10252.
    if (M == N + DEF_MARK) {
      XMEM[Q].NUM_FIELD = static_cast<SIXTEEN_BITS>(M);
      return;
    }
  }
  XREF[P] = static_cast<SIXTEEN_BITS>(NEW_ENTRY(M, Q));
}

void NEW_MOD_XREF(int P) {
  int Q = XREF[P];
  int R = 0;
  if (Q != 0) {
    if (MOD_XREF_SWITCH == 0) {
      // A use goes behind the definitions, so the first definition stays at the head.
      while (XMEM[Q].NUM_FIELD >= DEF_MARK) {
        R = Q;
        Q = XMEM[Q].XLINK_FIELD;
      }
    } else if (XMEM[Q].NUM_FIELD >= DEF_MARK) {
      R = Q;
      Q = XMEM[Q].XLINK_FIELD;
    }
  }
  int e = NEW_ENTRY(MODULE_COUNT + MOD_XREF_SWITCH, Q);
  MOD_XREF_SWITCH = 0;
  if (R == 0) XREF[P] = static_cast<SIXTEEN_BITS>(e);
  else XMEM[R].XLINK_FIELD = static_cast<SIXTEEN_BITS>(e);
}
