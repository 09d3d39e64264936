// The token scanner: identifiers, numbers one digit at a time, strings,
// operators, control codes with their texts, module names and verbatim text.
// Russian typography (TYPOGRAPHY_CODE) is spelled out in module names; in
// Pascal text it is an error and stands as "?", but for the no-break space,
// which is code page 866's own there (UNSPELLED_TYPOGRAPHY).
#include <cstring>

#include "driver/driver.h"
#include "input/input.h"
#include "names/names.h"
#include "scanner/scanner.h"

bool SCANNING_HEX;
bool FCYR_SIGN;

namespace {

constexpr bool IS_LETTER(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool IS_DIGIT(int c) { return c >= '0' && c <= '9'; }
inline bool IS_BLANK(int c) { return c == ' ' || c == 9; }
constexpr bool ID_CHAR_RULE(int c) { return IS_LETTER(c) || IS_DIGIT(c) || c == '_' || c >= 128; }

constexpr ASCII_CODE NBSP_CODE = TYPOGRAPHY_CODE(encoding::kTypographyCount - 1);
constexpr ASCII_CODE CP866_NBSP = 0xFF;
static_assert(NBSP_CODE == TYPOGRAPHY_FIRST + 7, "the no-break space is the last of the typography");

// The characters that may continue an identifier, by code (the no-break
// space as the byte it is in code page 866).
constexpr struct ID_CHARS {
  bool OK[256];
  constexpr ID_CHARS() : OK() {
    for (int c = 0; c < 256; ++c) OK[c] = ID_CHAR_RULE(c) || c == NBSP_CODE;
  }
} ID_CHAR;

}  // namespace

// The replacement is written back into BUFFER, so a second scan of the same place meets an
// ordinary byte and reports nothing again.
ASCII_CODE UNSPELLED_TYPOGRAPHY(int K) {
  const ASCII_CODE c = BUFFER[K];
  if (c == NBSP_CODE) return BUFFER[K] = CP866_NBSP;
  BUFFER[K] = '?';
  const int saved = LOC;
  // The error display splits the line at LOC, so LOC stands just after the offending character
  // during the report and is then put back.
  LOC = K + 1;
  REPORT_ERROR(("! Символа нет в кодовой странице 866: " + CHARACTER_TEXT(TYPOGRAPHY_OF(c).character)).c_str());
  LOC = saved;
  return '?';
}

namespace {

// The same for every typography code in BUFFER[FROM..TO-1].
void PASCAL_TYPOGRAPHY(int FROM, int TO) {
  for (int k = FROM; k < TO; ++k)
    if (IS_TYPOGRAPHY(BUFFER[k])) UNSPELLED_TYPOGRAPHY(k);
}

// Scans a module name after "@<" or "@(" and looks it up.
void SCAN_MODULE_NAME() {
  // K is the length so far; the characters stand in MOD_TEXT[1..K].
  int K = 0;
  for (;;) {
    if (LOC > LIMIT) {
      GET_LINE();
      // Assembler lines carry the "@/" prefix; a blank line carries none.
      if (ASM_ALL && !INPUT_HAS_ENDED && LIMIT > 0) LOC += 2;
      if (INPUT_HAS_ENDED) {
        REPORT_ERROR("! Входной файл закончился посреди имени раздела");
        LOC = INPUT_FROZEN ? LIMIT + 1 : 1;
        break;
      }
    }
    int d = BUFFER[LOC];
    if (d == '@') {
      int e = BUFFER[LOC + 1];
      if (e == '>') {
        LOC += 2;
        break;
      }
      // A new module begins here. LOC stays on the "@" so that the next scan still finds it.
      if (IS_BLANK(e) || e == '*') {
        REPORT_ERROR("! Имя раздела не закончилось");
        break;
      }
      // Any other "@" pair belongs to the name: the "@" is stored here, its partner below.
      if (K < LONGEST_NAME) ++K;
      MOD_TEXT[K] = '@';
      ++LOC;
      d = BUFFER[LOC];
    }
    ++LOC;
    if (IS_TYPOGRAPHY(d)) {
      // Spelled as the document spells it, all but its last character here.
      const char* s = TYPOGRAPHY_OF(d).spelling;
      for (; s[1] != '\0'; ++s) {
        if (K < LONGEST_NAME - 1) ++K;
        MOD_TEXT[K] = static_cast<ASCII_CODE>(*s);
      }
      // The last character takes the common path below, so a blank ending a spelling is squeezed
      // like a typed one.
      d = *s;
    }
    // At the limit K stands still and later characters overwrite the last place, so a long name
    // cannot run past MOD_TEXT.
    if (K < LONGEST_NAME - 1) ++K;
    if (IS_BLANK(d)) {
      d = ' ';
      // Runs of blanks shrink to one: in "a", two blanks, "b", the second blank takes K from 3
      // back to 2 and "b" lands at 3.
      if (MOD_TEXT[K - 1] == ' ') --K;
    }
    MOD_TEXT[K] = static_cast<ASCII_CODE>(d);
  }
  if (K >= LONGEST_NAME - 2 && !QUIET_READING) {
    CONSOLE_NEWLINE();
    CONSOLE_TEXT("! Имя раздела слишком длинное: ");
    for (int j = 1; j <= 25; ++j) CONSOLE_BYTE(XCHR[MOD_TEXT[j]]);
    CONSOLE_TEXT("...");
    MARK_WARNING();
  }
  // One step is enough, as blanks were squeezed above.
  if (K > 0 && MOD_TEXT[K] == ' ') --K;
  // Three final dots mark an abbreviation: "Sort..." has K = 7 and is looked up by its first 4
  // characters. A name of dots alone, K = 3, is looked up in full.
  if (K > 3 && MOD_TEXT[K] == '.' && MOD_TEXT[K - 1] == '.' && MOD_TEXT[K - 2] == '.')
    CUR_MODULE = PREFIX_LOOKUP(K - 3);
  else
    CUR_MODULE = MOD_LOOKUP(K);
  XREF_SWITCH = 0;
}

}  // namespace

// Simple characters return as themselves, the rest as codes. Identifiers, strings and control
// texts leave their bounds in ID_FIRST..ID_LOC-1, a module name leaves CUR_MODULE. The end of
// input looks like a new module, so a caller needs no separate test to stop there.
EIGHT_BITS GET_NEXT() {
  for (;;) {
    if (LOC > LIMIT) {
      GET_LINE();
      if (INPUT_HAS_ENDED) return CODE_NEW_MODULE;
    }
    int c = BUFFER[LOC++];
    if (IS_TYPOGRAPHY(c)) c = UNSPELLED_TYPOGRAPHY(LOC - 1);
    // After CODE_HEX the digits come singly: "1F;" gives "1", "F", then ";" ends the mode and is
    // scanned normally. Otherwise "F" would start an identifier. Small letters end the mode too.
    if (SCANNING_HEX) {
      if (IS_DIGIT(c) || (c >= 'A' && c <= 'F')) return static_cast<EIGHT_BITS>(c);
      SCANNING_HEX = false;
    }
    if (IS_BLANK(c)) continue;
    if (IS_LETTER(c) || c >= 128) {
      if (c >= 128) {
        FCYR_SIGN = true;
      } else if ((c == 'E' || c == 'e') && LOC > 1 && IS_DIGIT(BUFFER[LOC - 2])) {
        c = CODE_EXPONENT;
      }
      // CODE_EXPONENT is 128, which is also the capital Russian A in code page 866. FCYR_SIGN
      // tells the letter from the exponent.
      if (c == CODE_EXPONENT && !FCYR_SIGN) return CODE_EXPONENT;
      ID_FIRST = LOC - 1;
      // There is no test of LIMIT here: the loop relies on a character at LIMIT that cannot
      // continue an identifier.
      const ASCII_CODE* q = BUFFER + LOC;
      while (ID_CHAR.OK[*q]) ++q;
      LOC = static_cast<int>(q - BUFFER);
      PASCAL_TYPOGRAPHY(ID_FIRST, LOC);
      ID_LOC = LOC;
      FCYR_SIGN = false;
      return CODE_IDENTIFIER;
    }
    switch (c) {
      case '\'':
      case '"': {
        ID_FIRST = LOC - 1;
        int d;
        // A doubled quote is not joined: 'a''b' comes back as two strings in two calls.
        do {
          d = BUFFER[LOC++];
          if (IS_TYPOGRAPHY(d)) d = UNSPELLED_TYPOGRAPHY(LOC - 1);
          // LOC beyond LIMIT means the character at LIMIT was consumed without a closing quote.
          // Setting d to the quote ends the loop, and the text stops before LIMIT.
          if (LOC > LIMIT) {
            REPORT_ERROR("! Строковая константа не закончилась");
            LOC = LIMIT;
            d = c;
          }
        } while (d != c);
        ID_LOC = LOC;
        return CODE_STRING;
      }
      case '@': {
        int code = CONTROL_CODE(BUFFER[LOC]);
        ++LOC;
        switch (code) {
          case CODE_INDEX_DEFINITION:
            // The mark only changes XREF_SWITCH; the loop goes on to return the token after it.
            XREF_SWITCH = DEF_MARK;
            continue;
          case CODE_NO_DEFINITION:
            XREF_SWITCH = 0;
            continue;
          case CODE_INDEX_ROMAN:
          case CODE_INDEX_USER:
          case CODE_INDEX_TYPEWRITER:
          case CODE_TYPESET_STRING:
            ID_FIRST = LOC;
            // This sentinel stops the search on an unclosed text; LOC > LIMIT afterwards means
            // that it was the one found.
            BUFFER[LIMIT + 1] = '@';
            while (BUFFER[LOC] != '@') ++LOC;
            ID_LOC = LOC;
            PASCAL_TYPOGRAPHY(ID_FIRST, ID_LOC);
            if (LOC > LIMIT) {
              REPORT_ERROR("! Управляющий текст не закончился");
              LOC = LIMIT;
            } else {
              LOC += 2;
              if (BUFFER[LOC - 1] != '>')
                REPORT_ERROR("! Управляющие коды запрещены в управляющем тексте");
            }
            return static_cast<EIGHT_BITS>(code);
          case CODE_HEX:
            SCANNING_HEX = true;
            return CODE_HEX;
          case CODE_MODULE_NAME:
            SCAN_MODULE_NAME();
            return CODE_MODULE_NAME;
          case CODE_VERBATIM:
            ID_FIRST = LOC;
            // The first character is taken unseen, so it cannot serve as the start of the closing
            // "@>".
            ++LOC;
            BUFFER[LIMIT + 1] = '@';
            BUFFER[LIMIT + 2] = '>';
            while (BUFFER[LOC] != '@' || BUFFER[LOC + 1] != '>') ++LOC;
            if (LOC >= LIMIT) REPORT_ERROR("! Дословная строка не закончена");
            ID_LOC = LOC;
            // On an unclosed string ID_LOC lies past LIMIT, on the sentinel, so the range is cut
            // to the line itself.
            PASCAL_TYPOGRAPHY(ID_FIRST, ID_LOC < LIMIT ? ID_LOC : LIMIT);
            LOC += 2;
            return CODE_VERBATIM;
          default:
            return static_cast<EIGHT_BITS>(code);
        }
      }
      case '}':
        REPORT_ERROR("! Лишняя }");
        continue;
      case '(':
      case '*':
      case '.':
      case ':':
      case '<':
      case '=':
      case '>': {
        if (LOC > LIMIT) return static_cast<EIGHT_BITS>(c);
        int d = BUFFER[LOC];
        // Stays -1 when no pair matches. Then only the first character is consumed: "<a" returns
        // "<" and leaves "a" for the next call, while "(." becomes "[".
        int two = -1;
        switch (c) {
          case '(':
            if (d == '*') two = CODE_COMMENT_OPEN;
            else if (d == '.') two = '[';
            break;
          case '*':
            if (d == ')') two = CODE_COMMENT_CLOSE;
            break;
          case '.':
            if (d == '.') two = CODE_DOUBLE_DOT;
            else if (d == ')') two = ']';
            break;
          case ':':
            if (d == '=') two = CODE_ASSIGN;
            break;
          case '<':
            if (d == '=') two = CODE_LESS_EQUAL;
            else if (d == '>') two = CODE_NOT_EQUAL;
            break;
          case '=':
            if (d == '=') two = CODE_EQUIVALENCE;
            break;
          case '>':
            if (d == '=') two = CODE_GREATER_EQUAL;
            break;
        }
        if (two < 0) return static_cast<EIGHT_BITS>(c);
        ++LOC;
        return static_cast<EIGHT_BITS>(two);
      }
      default:
        return static_cast<EIGHT_BITS>(c);
    }
  }
}

// Stops just past the "@ " or "@*" that opens the first module, or at the end of input.
void SKIP_LIMBO() {
  for (;;) {
    if (LOC > LIMIT) {
      GET_LINE();
      if (INPUT_HAS_ENDED) return;
    }
    BUFFER[LIMIT + 1] = '@';
    while (BUFFER[LOC] != '@') ++LOC;
    if (LOC <= LIMIT) {
      // Both characters of a pair are passed together, so in "@@ " the second "@" is not mistaken
      // for the start of a module.
      LOC += 2;
      int c = BUFFER[LOC - 1];
      if (IS_BLANK(c) || c == '*') return;
    }
  }
}

// Skips text up to the next "|" or control code and returns it, with LOC just after.
EIGHT_BITS SKIP_PAV() {
  for (;;) {
    if (LOC > LIMIT) {
      GET_LINE();
      if (INPUT_HAS_ENDED) return CODE_NEW_MODULE;
    }
    BUFFER[LIMIT + 1] = '@';
    const ASCII_CODE* from = BUFFER + LOC;
    // The range includes the sentinel at LIMIT + 1, so the search cannot come back empty.
    const ASCII_CODE* p = static_cast<const ASCII_CODE*>(
        std::memchr(from, '@', static_cast<size_t>(BUFFER + LIMIT + 2 - from)));
    // The bar is sought only before the "@", so whichever comes first wins.
    if (const void* bar = std::memchr(from, '|', static_cast<size_t>(p - from)))
      p = static_cast<const ASCII_CODE*>(bar);
    LOC = static_cast<int>(p - BUFFER) + 1;
    if (*p == '|') return '|';
    // Fails when the "@" was the sentinel; the loop then fetches another line.
    if (LOC <= LIMIT) {
      EIGHT_BITS code = CONTROL_CODE(BUFFER[LOC]);
      ++LOC;
      return code;
    }
  }
}

// BAL is the depth of open braces. At "|" it is returned so that the caller can pass it in again
// after the Pascal text; 0 means the comment is over. From depth 1, "a{b}c}" goes 2, 1, 0.
EIGHT_BITS SKIP_COMMENT(EIGHT_BITS BAL) {
  for (;;) {
    if (LOC > LIMIT) {
      GET_LINE();
      if (INPUT_HAS_ENDED) return 0;
    }
    int c = BUFFER[LOC++];
    if (c == '|') return BAL;
    if (c == '@') {
      int d = BUFFER[LOC];
      if (IS_BLANK(d) || d == '*') {
        // A module starting inside the comment ends it; stepping back to the "@" lets the next
        // scan see that start.
        --LOC;
        return 0;
      }
      ++LOC;
    } else if (c == '\\') {
      // An escaped brace or bar does not count, but an "@" after the backslash is still examined
      // as a control code.
      if (BUFFER[LOC] != '@') ++LOC;
    } else if (c == '{') {
      BAL = static_cast<EIGHT_BITS>(BAL + 1);
    } else if (c == '}') {
      BAL = static_cast<EIGHT_BITS>(BAL - 1);
      if (BAL == 0) return 0;
    }
  }
}
