// Phase three, first part: the line of changed modules and the index, sorted
// by a radix sort in the Russian collating order.
#include "driver/driver.h"
#include "names/names.h"
#include "output/output.h"
#include "phases/phases.h"
#include "input/input.h"

// Sorts the referenced names by distributing them into buckets on one folded character at a time
// and writes each finished list as index entries. UNBUCKET moves the filled buckets to a stack
// with the earliest in collating order on top, and PHASE_III pops a list, writes it or splits it
// on its next character. BUCKET holds list heads and BLINK the links between names. INIT_COLLATE
// has to fill COLLATE before the sort starts.
ASCII_CODE COLLATE[194];
NAME_POINTER BUCKET[256];
NAME_POINTER BLINK[MAX_NAMES + 1];
NAME_POINTER NEXT_NAME;
int CUR_DEPTH;
int CUR_BYTE;
int CUR_BANK;
int CUR_VAL;
int MAX_SORT_PTR;

namespace {

// The sort stack: lists still to be sorted or written.  Every list on it is
// non-empty and no name is in two lists, so it never holds more entries than
// there are names.
int SORT_PTR;
int SORT_DEPTH[MAX_NAMES + 1];
NAME_POINTER SORT_HEAD[MAX_NAMES + 1];

// Marks a list of names that have ended and so are equal after folding. A list still tied after
// 255 characters is written as it stands too.
constexpr int END_OF_NAME_DEPTH = 255;

// Capital letters, Latin and Cyrillic, fold to small ones.
inline int FOLD(int c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 128 && c <= 143) return c + 32;
  // Small Cyrillic letters lie in two blocks of code page 866, so the second half of the capitals
  // moves by 80: 144 becomes 224.
  if (c >= 144 && c <= 159) return c + 80;
  if (c == 240 || c == 242 || c == 244 || c == 246) return c + 1;
  return c;
}

void PUT_IN_BUCKET(int p, int c) {
  BLINK[p] = BUCKET[c];
  BUCKET[c] = static_cast<NAME_POINTER>(p);
}

void WRITE_INDEX_ENTRY(int p) {
  OUT_STR("\\:");
  switch (ILK[p]) {
    case ILK_NORMAL: OUT_STR(NAME_LENGTH(p) == 1 ? "\\|" : "\\\\"); break;
    case ILK_INDEX_ROMAN: break;
    case ILK_INDEX_USER: OUT_STR("\\9"); break;
    case ILK_INDEX_TYPEWRITER: OUT_STR("\\."); break;
    default: OUT_STR("\\&"); break;
  }
  OUT_NAME(p);
  // The list runs newest first; turn it around once, for good.
  int prev = 0;
  int x = XREF[p];
  while (x != 0) {
    int next = XMEM[x].XLINK_FIELD;
    XMEM[x].XLINK_FIELD = static_cast<SIXTEEN_BITS>(prev);
    prev = x;
    x = next;
  }
  XREF[p] = static_cast<SIXTEEN_BITS>(prev);
  for (x = prev; x != 0; x = XMEM[x].XLINK_FIELD) {
    CUR_VAL = XMEM[x].NUM_FIELD;
    OUT_STR(", ");
    if (CUR_VAL < DEF_MARK) {
      OUT_MOD(CUR_VAL);
    } else {
      OUT_STR("\\[");
      OUT_MOD(CUR_VAL - DEF_MARK);
      OUT_CHAR(']');
    }
  }
  OUT_CHAR('.');
  FINISH_LINE();
}

}  // namespace

void INIT_COLLATE() {
  int r = 0;
  auto add = [&r](int from, int to) {
    for (int c = from; c <= to; ++c) COLLATE[r++] = static_cast<ASCII_CODE>(c);
  };
  // Code 0 is the bucket for names that have ended; placed first, it sorts a short name before its
  // extensions. The ranges add up to 194 codes and leave out the capitals that FOLD removes.
  add(0, 0);
  add(32, 32);
  add(1, 31);
  add(33, 47);
  add(58, 64);
  add(91, 94);
  add(123, 127);
  add(176, 223);
  add(96, 96);
  add(248, 255);
  add(95, 95);
  add(160, 165);
  // Puts the letter ё between е (165) and ж (166).
  add(241, 241);
  add(166, 175);
  add(224, 239);
  add(243, 243);
  add(245, 245);
  add(247, 247);
  add(97, 122);
  add(48, 57);
  SORT_PTR = 0;
}

void UNBUCKET(int D) {
  // Going backwards leaves the earliest bucket on top of the stack. Emptying the buckets here
  // readies them for the next split.
  for (int r = 193; r >= 0; --r) {
    int c = COLLATE[r];
    if (BUCKET[c] != 0) {
      ++SORT_PTR;
      if (SORT_PTR > MAX_SORT_PTR) MAX_SORT_PTR = SORT_PTR;
      SORT_DEPTH[SORT_PTR] = r == 0 ? END_OF_NAME_DEPTH : D;
      SORT_HEAD[SORT_PTR] = BUCKET[c];
      BUCKET[c] = 0;
    }
  }
}

void PHASE_III() {
  CONSOLE_NEWLINE();
  CONSOLE_TEXT("Запись указателя...");
  if (CHANGE_EXISTS) {
    FINISH_LINE();
    OUT_STR("\\ch ");
    for (int k = 1; k < MODULE_COUNT; ++k) {
      if (CHANGED_MODULE[k]) {
        OUT_MOD(k);
        OUT_STR(", ");
      }
    }
    // The last module is written without a test, because PHASE_I marks it as changed whenever any
    // module was.
    OUT_MOD(MODULE_COUNT);
    OUT_CHAR('.');
  }
  FINISH_LINE();
  OUT_STR("\\inx");
  FINISH_LINE();

  for (int c = 0; c < 256; ++c) BUCKET[c] = 0;
  for (int h = 0; h < HASH_SIZE; ++h) {
    for (int p = HASH[h]; p != 0; p = LINK[p]) {
      if (XREF[p] == 0) continue;
      PUT_IN_BUCKET(p, NAME_LENGTH(p) == 0 ? 0 : FOLD(NAME_BYTES(p)[0]));
    }
  }
  SORT_PTR = 0;
  UNBUCKET(1);
  while (SORT_PTR > 0) {
    CUR_DEPTH = SORT_DEPTH[SORT_PTR];
    int p = SORT_HEAD[SORT_PTR];
    --SORT_PTR;
    if (BLINK[p] == 0 || CUR_DEPTH == END_OF_NAME_DEPTH) {
      for (int q = p; q != 0; q = NEXT_NAME) {
        NEXT_NAME = BLINK[q];
        WRITE_INDEX_ENTRY(q);
      }
    } else {
      for (int q = p; q != 0; q = NEXT_NAME) {
        // Read before PUT_IN_BUCKET overwrites BLINK[q].
        NEXT_NAME = BLINK[q];
        CUR_BANK = q % 2;
        CUR_BYTE = BYTE_START[q] + CUR_DEPTH;
        int c = CUR_BYTE == BYTE_START[q + 2] ? 0 : FOLD(BYTE_MEM[CUR_BANK][CUR_BYTE]);
        PUT_IN_BUCKET(q, c);
      }
      UNBUCKET(CUR_DEPTH + 1);
    }
  }
  OUT_STR("\\fin");
  FINISH_LINE();
  MOD_PRINT(ILK[0]);
  OUT_STR("\\con");
  FINISH_LINE();
  CONSOLE_TEXT("Готово.");
  CONSOLE_NEWLINE();
}
