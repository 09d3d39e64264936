// The reserved words of the typeset Pascal, entered as names 1..41.
#include <cstring>

#include "driver/driver.h"
#include "input/input.h"
#include "names/names.h"

namespace {
// Each table row pairs a spelling with its ILK class, and ENTER_RESERVED_WORDS passes it through
// BUFFER to ID_LOOKUP as if it had been scanned. This overwrites the start of BUFFER, so no input
// line may be pending there.
struct RESERVED_WORD {
  const char* WORD;
  int CLASS;
};

constexpr RESERVED_WORD WORDS[] = {
    {"and", 28},      {"array", 4},     {"begin", 5},      {"case", 6},
    {"const", 7},     {"div", 8},       {"do", 9},         {"downto", 20},
    {"else", 10},     {"end", 11},      {"file", 4},       {"for", 12},
    {"function", 17}, {"goto", 13},     {"if", 14},        {"in", 30},
    {"label", 7},     {"mod", 8},       {"nil", 16},       {"not", 29},
    {"of", 9},        {"or", 55},       {"packed", 13},    {"procedure", 17},
    {"program", 17},  {"record", 18},   {"repeat", 19},    {"set", 4},
    {"then", 9},      {"to", 20},       {"type", 7},       {"until", 21},
    {"var", 22},      {"while", 12},    {"with", 12},      {"xclause", 23},
    {"asm", 5},       {"unit", 17},     {"uses", 7},       {"interface", 17},
    {"implementation", 17},
};
}  // namespace

void ENTER_RESERVED_WORDS() {
  for (const RESERVED_WORD& w : WORDS) {
    int len = static_cast<int>(std::strlen(w.WORD));
    // The word ends just before index 15: "begin" takes BUFFER[10] to BUFFER[14], with ID_LOC one
    // past it. The longest word here, of 14 letters, starts at 1.
    ID_LOC = 15;
    ID_FIRST = 15 - len;
    for (int i = 0; i < len; ++i) BUFFER[ID_FIRST + i] = static_cast<ASCII_CODE>(w.WORD[i]);
    ID_LOOKUP(w.CLASS);
  }
}
