// The merge of the source with the change file: one stream of lines, with
// the line numbers of both files and the marking of changed modules.
#include "driver/driver.h"
#include "input/input.h"
#include "phases/phases.h"
#include "scanner/scanner.h"

bool CHANGING = false;
int32_t LINE = 0;
int32_t OTHER_LINE = 0;
int32_t TEMP_LINE = 0;
bool CHANGE_PENDING = false;
ASCII_CODE CHANGE_BUFFER[BUF_SIZE + 1];
int CHANGE_LIMIT = 0;
bool INPUT_HAS_ENDED = false;
bool CHANGED_MODULE[MAX_MODULES + 1];
bool INPUT_FROZEN = false;

namespace {

void SWITCH_SIDES() {
  CHANGING = !CHANGING;
  TEMP_LINE = OTHER_LINE;
  OTHER_LINE = LINE;
  LINE = TEMP_LINE;
}

// A marker line: "@" and one of x, y, z in either case, lowered in place.
// Returns the lower-case letter, or 0 when the line is no marker.
char MARKER() {
  if (LIMIT < 2 || BUFFER[0] != '@') return 0;
  ASCII_CODE c = BUFFER[1];
  if (c == 'X' || c == 'Y' || c == 'Z') {
    c = static_cast<ASCII_CODE>(c + 32);
    BUFFER[1] = c;
  }
  return (c == 'x' || c == 'y' || c == 'z') ? static_cast<char>(c) : 0;
}

// Does the line in BUFFER begin a new module?
bool BEGINS_MODULE() {
  int k = 0;
  BUFFER[LIMIT] = '!';  // a non-blank stop for the scan
  while (BUFFER[k] == ' ' || BUFFER[k] == 9) ++k;
  BUFFER[LIMIT] = ' ';
  if (BUFFER[k] != '@') return false;
  ASCII_CODE c = BUFFER[k + 1];  // the blank after the line when "@" ends it
  return c == ' ' || c == 9 || c == '*';
}

}  // namespace

bool LINES_DONT_MATCH() {
  if (CHANGE_LIMIT != LIMIT) return true;
  for (int k = 0; k < LIMIT; ++k)
    if (CHANGE_BUFFER[k] != BUFFER[k]) return true;
  return false;
}

void PRIME_THE_CHANGE_BUFFER() {
  CHANGE_LIMIT = 0;
  // Look for the next "@x" line; everything outside groups is commentary.
  for (;;) {
    ++LINE;
    if (!INPUT_LN(CHANGE_FILE)) return;
    if (LIMIT < 2 || BUFFER[0] != '@') continue;
    char m = MARKER();
    if (m == 'x') break;
    if (m == 'y' || m == 'z') {
      LOC = 2;
      REPORT_ERROR("! Где соответствующий @x?");
    }
  }
  // Skip the empty lines after "@x".
  do {
    ++LINE;
    if (!INPUT_LN(CHANGE_FILE)) {
      REPORT_ERROR("! Файл изменений закончился после @x");
      return;
    }
  } while (LIMIT <= 0);
  for (int k = 0; k < LIMIT; ++k) CHANGE_BUFFER[k] = BUFFER[k];
  CHANGE_LIMIT = LIMIT;
}

void CHECK_CHANGE() {
  if (LINES_DONT_MATCH()) return;
  CHANGE_PENDING = false;
  if (!CHANGED_MODULE[MODULE_COUNT]) {
    if (BEGINS_MODULE()) CHANGE_PENDING = true;
    else CHANGED_MODULE[MODULE_COUNT] = true;
  }
  int32_t n = 0;
  for (;;) {
    SWITCH_SIDES();
    ++LINE;
    if (!INPUT_LN(CHANGE_FILE)) {
      REPORT_ERROR("! Файл изменений закончился до @y");
      CHANGE_LIMIT = 0;
      SWITCH_SIDES();
      return;
    }
    char m = MARKER();
    if (m == 'x' || m == 'z') {
      LOC = 2;
      REPORT_ERROR("! Где соответствующий @y?");
    } else if (m == 'y') {
      if (n > 0) {
        LOC = 2;
        if (!PHASE_ONE) {
          CONSOLE_NEWLINE();
          CONSOLE_TEXT("! Хмм... ");
          CONSOLE_COUNT(n, NOUN_UNMATCHED_LINES);
          ERROR();
        }
      }
      return;
    }
    for (int k = 0; k < LIMIT; ++k) CHANGE_BUFFER[k] = BUFFER[k];
    CHANGE_LIMIT = LIMIT;
    SWITCH_SIDES();
    ++LINE;
    if (!INPUT_LN(QEV_FILE)) {
      REPORT_ERROR("! QEV файл закончился до того, как завершились изменения");
      INPUT_HAS_ENDED = true;
      return;
    }
    if (LINES_DONT_MATCH()) ++n;
  }
}

void GET_LINE() {
  if (INPUT_FROZEN) {
    INPUT_HAS_ENDED = true;
    return;
  }
  for (;;) {
    if (CHANGING) {
      ++LINE;
      if (!INPUT_LN(CHANGE_FILE)) {
        REPORT_ERROR("! Файл изменений закончился до @z");
        BUFFER[0] = '@';
        BUFFER[1] = 'z';
        LIMIT = 2;
      }
      if (LIMIT > 0) {
        if (CHANGE_PENDING) {
          if (!BEGINS_MODULE()) CHANGED_MODULE[MODULE_COUNT] = true;
          CHANGE_PENDING = false;
        }
        char m = MARKER();
        if (m == 'x' || m == 'y') {
          LOC = 2;
          REPORT_ERROR("! Где соответствующий @z?");
        } else if (m == 'z') {
          PRIME_THE_CHANGE_BUFFER();
          SWITCH_SIDES();
        }
      }
    }
    if (!CHANGING) {
      ++LINE;
      if (!INPUT_LN(QEV_FILE)) {
        INPUT_HAS_ENDED = true;
      } else if (LIMIT == CHANGE_LIMIT && BUFFER[0] == CHANGE_BUFFER[0] && CHANGE_LIMIT > 0) {
        CHECK_CHANGE();
      }
      if (CHANGING) continue;
    }
    break;
  }
  LOC = 0;
  BUFFER[LIMIT] = ' ';
}

void RESET_INPUT() {
  // Every pass starts outside assembler text and hexadecimal digits, before
  // it reads a line of either file.
  ASM_ALL = false;
  SCANNING_HEX = false;
  OPEN_INPUT();
  LINE = 0;
  OTHER_LINE = 0;
  CHANGING = true;
  PRIME_THE_CHANGE_BUFFER();
  SWITCH_SIDES();
  LIMIT = 0;
  LOC = 1;
  BUFFER[0] = ' ';
  INPUT_HAS_ENDED = false;
}

void CHECK_CHANGES_APPLIED() {
  if (CHANGE_LIMIT == 0) return;
  for (int k = 0; k <= CHANGE_LIMIT; ++k) BUFFER[k] = CHANGE_BUFFER[k];
  LIMIT = CHANGE_LIMIT;
  LOC = CHANGE_LIMIT;
  CHANGING = true;
  LINE = OTHER_LINE;
  REPORT_ERROR("! Запись файла изменений не соответствует входному файлу");
}
