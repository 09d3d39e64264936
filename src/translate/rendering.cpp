// Rendering: a translation, a tree of texts, walked depth first with a stack
// of output levels and written as PaV text through the output buffer.
#include "driver/driver.h"
#include "input/input.h"
#include "names/names.h"
#include "output/output.h"
#include "phases/phases.h"
#include "scanner/scanner.h"
#include "translate/translate.h"

// Turns a frozen text into output by walking its nested texts with an explicit stack. GET_OUTPUT
// delivers one character, format code or name at a time, entering and leaving levels unseen by its
// caller, and MAKE_OUTPUT writes these while merging or cancelling line breaks. A module name may
// itself hold Pascal text, which is parsed, translated and rendered by a nested MAKE_OUTPUT on the
// same stack. FCYR_SIGN accompanies each result and must be tested before the value is taken for a
// code.
OUTPUT_STATE CUR_STATE;
OUTPUT_STATE STACK[STACK_SIZE + 1];
int STACK_PTR;
int MAX_STACK_PTR;
NAME_POINTER CUR_NAME;

void PUSH_LEVEL(int p) {
  if (STACK_PTR == STACK_SIZE) CAPACITY_EXCEEDED("стека");
  // At depth 0 there is no state to save. MODE_FIELD is not set here, so a new level inherits the
  // mode of the one that refers to it.
  if (STACK_PTR > 0) STACK[STACK_PTR] = CUR_STATE;
  ++STACK_PTR;
  if (STACK_PTR > MAX_STACK_PTR) MAX_STACK_PTR = STACK_PTR;
  CUR_STATE.TOK_FIELD = TOK_START[p];
  CUR_STATE.END_FIELD = TOK_START[p + 1];
}

EIGHT_BITS GET_OUTPUT() {
  for (;;) {
    while (CUR_STATE.TOK_FIELD >= CUR_STATE.END_FIELD) {
      --STACK_PTR;
      CUR_STATE = STACK[STACK_PTR];
    }
    int a = TOK_MEM[CUR_STATE.TOK_FIELD++];
    FCYR_SIGN = false;
    // The token after the mark is a plain character, even if its value equals a format code.
    if (a == FMT_CYR_MARK) {
      FCYR_SIGN = true;
      a = TOK_MEM[CUR_STATE.TOK_FIELD++];
      return static_cast<EIGHT_BITS>(a);
    }
    if (a < 256) return static_cast<EIGHT_BITS>(a);
    // A token above 255 holds a kind and an index. For example, 40975 is 4 * 10240 + 15, so text
    // 15 is entered as a new level.
    CUR_NAME = static_cast<NAME_POINTER>(a % 10240);
    switch (a / 10240) {
      case 2: return OUT_RESERVED;
      case 3: return OUT_MODULE_NAME;
      case 4:
        PUSH_LEVEL(CUR_NAME);
        break;
      case 5:
        PUSH_LEVEL(CUR_NAME);
        CUR_STATE.MODE_FIELD = INNER_MODE;
        break;
      default: return OUT_IDENTIFIER;
    }
  }
}

namespace {

void MODULE_NAME_ERROR(const char* message, int p) {
  CONSOLE_NEWLINE();
  CONSOLE_TEXT(message);
  CONSOLE_NEWLINE();
  CONSOLE_TEXT("<");
  PRINT_ID(p);
  CONSOLE_TEXT("> ");
  HISTORY = HIST_ERROR;
}

// "\X", the defining modules, ":", the text of the name with its Pascal
// text typeset in place, "\X".
void OUTPUT_MODULE_NAME(int p) {
  OUT_STR("\\X");
  CUR_XREF = XREF[p];
  if (XMEM[CUR_XREF].NUM_FIELD >= DEF_MARK) {
    OUT_MOD(XMEM[CUR_XREF].NUM_FIELD - DEF_MARK);
    if (PHASE_THREE) {
      for (;;) {
        CUR_XREF = XMEM[CUR_XREF].XLINK_FIELD;
        // Relies on the defining entries standing at the front of the list: the first entry below
        // DEF_MARK ends them.
        if (XMEM[CUR_XREF].NUM_FIELD < DEF_MARK) break;
        OUT_STR(", ");
        OUT_MOD(XMEM[CUR_XREF].NUM_FIELD - DEF_MARK);
      }
    }
  } else {
    OUT_CHAR('0');
  }
  OUT_CHAR(':');
  const ASCII_CODE* name = NAME_BYTES(p);
  int k = 0;
  int end = NAME_LENGTH(p);
  while (k < end) {
    ASCII_CODE b = name[k++];
    if (b == '@') {
      if (k >= end || name[k] != '@')
        MODULE_NAME_ERROR("! Недопустимый управляющий код в имени раздела:", p);
      // Skips the second half of a doubled sign, so "@@" is written as one character.
      ++k;
    }
    if (b != '|') {
      OUT_CHAR(b);
      continue;
    }
    // Pascal text: collected after the current line and typeset in place.
    int j = LIMIT + 1;
    BUFFER[j] = '|';
    int delim = 0;
    for (;;) {
      if (k >= end) {
        MODULE_NAME_ERROR("! Текст Паскаля в имени раздела не закончился:", p);
        break;
      }
      ASCII_CODE c = name[k++];
      // A control code is copied as a pair, so a quote or bar after the sign neither toggles delim
      // nor ends the text.
      if (c == '@') {
        if (j > LONG_BUF_SIZE - 4) CAPACITY_EXCEEDED("буфера");
        BUFFER[j + 1] = '@';
        BUFFER[j + 2] = k < end ? name[k] : ' ';
        j += 2;
        ++k;
      } else {
        if (c == '"' || c == '\'') {
          if (delim == 0) delim = c;
          else if (delim == c) delim = 0;
        }
        // A bar inside a string is part of it, so |x='|'| ends at the last bar only.
        if (c == '|' && delim == 0) break;
        if (j > LONG_BUF_SIZE - 3) CAPACITY_EXCEEDED("буфера");
        BUFFER[++j] = c;
      }
    }
    int SAVE_LOC = LOC, SAVE_LIMIT = LIMIT;
    bool SAVE_ENDED = INPUT_HAS_ENDED, SAVE_FROZEN = INPUT_FROZEN;
    // The text borrows the buffer behind the current line. With LIMIT 40 and the text x+1, the
    // characters lie at 42 to 44, scanning starts at 42, and the closing bar at 45 becomes the new
    // LIMIT. The saved values bring the scanner back to the real line.
    LOC = LIMIT + 2;
    LIMIT = j + 1;
    BUFFER[LIMIT] = '|';
    INPUT_FROZEN = true;
    OUTPUT_PASCAL();
    INPUT_FROZEN = SAVE_FROZEN;
    INPUT_HAS_ENDED = SAVE_ENDED;
    LOC = SAVE_LOC;
    LIMIT = SAVE_LIMIT;
  }
  OUT_STR("\\X");
}

// The characters that follow on the current level, plain or marked, are
// written at once, just as one GET_OUTPUT after the other would hand them
// out to be written.
void WRITE_CHARACTER_RUN() {
  SIXTEEN_BITS k = CUR_STATE.TOK_FIELD;
  const SIXTEEN_BITS end = CUR_STATE.END_FIELD;
  while (k < end) {
    SIXTEEN_BITS t = TOK_MEM[k];
    if (t == FMT_CYR_MARK) {
      if (k + 1 >= end) break;
      OUT_CHAR(static_cast<ASCII_CODE>(TOK_MEM[k + 1]));
      k = static_cast<SIXTEEN_BITS>(k + 2);
    } else if (t < 128) {
      OUT_CHAR(static_cast<ASCII_CODE>(t));
      ++k;
    } else {
      // Format codes and references are left for MAKE_OUTPUT to interpret.
      break;
    }
  }
  CUR_STATE.TOK_FIELD = k;
}

}  // namespace

void MAKE_OUTPUT() {
  // The end marker lets MAKE_OUTPUT stop without watching the stack depth. The exhausted level
  // stays there until the next GET_OUTPUT of an enclosing call pops it.
  APP(FMT_END_TRANSLATION);
  FREEZE_TEXT();
  PUSH_LEVEL(TEXT_PTR - 1);
  int a = GET_OUTPUT();
  for (;;) {
    if (FCYR_SIGN) {
      OUT_CHAR(static_cast<ASCII_CODE>(a));
      WRITE_CHARACTER_RUN();
      a = GET_OUTPUT();
      continue;
    }
    switch (a) {
      case OUT_IDENTIFIER: {
        int p = CUR_NAME;
        OUT_CHAR('\\');
        if (NAME_LENGTH(p) == 1) {
          OUT_CHAR('|');
          OUT_CHAR(NAME_BYTES(p)[0]);
        } else {
          OUT_CHAR('\\');
          OUT_NAME(p);
        }
        break;
      }
      case OUT_RESERVED: {
        int p = CUR_NAME;
        OUT_STR("\\&");
        if (NAME_LENGTH(p) == 1) OUT_CHAR(NAME_BYTES(p)[0]);
        else OUT_NAME(p);
        break;
      }
      case OUT_MODULE_NAME:
        OUTPUT_MODULE_NAME(CUR_NAME);
        break;
      case FMT_MATH_BINARY: OUT_STR("\\mathbin{"); break;
      case FMT_MATH_RELATION: OUT_STR("\\mathrel{"); break;
      case FMT_MATH_OPERATOR: OUT_STR("\\mathop{"); break;
      case FMT_BIG_CANCEL:
        do a = GET_OUTPUT();
        while (!FCYR_SIGN && (a == ' ' || (a >= FMT_BACKUP && a <= FMT_BIG_FORCE)));
        // The loop has already fetched the next item into a, so another read here would lose it.
        continue;
      case FMT_CANCEL:
        do a = GET_OUTPUT();
        while (!FCYR_SIGN && a >= FMT_BACKUP && a <= FMT_BIG_FORCE);
        continue;
      case FMT_INDENT: case FMT_OUTDENT: case FMT_OPT_BREAK: case FMT_BACKUP:
        if (CUR_STATE.MODE_FIELD == OUTER_MODE) {
          OUT_CHAR('\\');
          OUT_CHAR(static_cast<ASCII_CODE>(a - 87));
          if (a == FMT_OPT_BREAK) OUT_CHAR(GET_OUTPUT());
        } else if (a == FMT_OPT_BREAK) {
          // Inner mode writes no break, but the argument must still be consumed or it would appear
          // as text.
          GET_OUTPUT();
        }
        break;
      case FMT_BREAK_SPACE: case FMT_FORCE: case FMT_BIG_FORCE: {
        int b = a;
        // Looking ahead can leave the current level, so the mode in force at the break is kept.
        int SAVE_MODE = CUR_STATE.MODE_FIELD;
        bool cancelled = false;
        for (;;) {
          a = GET_OUTPUT();
          if (FCYR_SIGN) break;
          if (a == FMT_CANCEL || a == FMT_BIG_CANCEL) {
            cancelled = true;
            break;
          }
          if (a == ' ' || (a >= FMT_BREAK_SPACE && a <= FMT_BIG_FORCE)) {
            // Adjacent breaks collapse into the one with the highest code, and spaces between them
            // vanish.
            if (a > b) b = a;
            continue;
          }
          break;
        }
        if (cancelled) continue;
        bool ends = !FCYR_SIGN && a == FMT_END_TRANSLATION;
        if (SAVE_MODE == OUTER_MODE) {
          // Directly after "\Y\P" a line is just beginning, so the break is dropped.
          if (!(OUT_PTR > 3 && OUT_BUF[OUT_PTR - 3] == '\\' && OUT_BUF[OUT_PTR - 2] == 'Y' &&
                OUT_BUF[OUT_PTR - 1] == '\\' && OUT_BUF[OUT_PTR] == 'P')) {
            OUT_CHAR('\\');
            OUT_CHAR(static_cast<ASCII_CODE>(b - 87));
            // At the end of the translation the line stays open, so FINISH_PASCAL can still change
            // the last two characters.
            if (!ends) FINISH_LINE();
          }
        } else if (!ends && CUR_STATE.MODE_FIELD == INNER_MODE) {
          OUT_CHAR(' ');
        }
        continue;
      }
      case FMT_END_TRANSLATION:
        return;
      default:
        OUT_CHAR(static_cast<ASCII_CODE>(a));
        WRITE_CHARACTER_RUN();
        break;
    }
    a = GET_OUTPUT();
  }
}

void OUTPUT_PASCAL() {
  int SAVE_TOK_PTR = TOK_PTR, SAVE_TEXT_PTR = TEXT_PTR, SAVE_NEXT_CONTROL = NEXT_CONTROL;
  NEXT_CONTROL = '|';
  TEXT_POINTER p = PASCAL_TRANSLATE();
  APP(INNER_TEXT_FLAG + p);
  MAKE_OUTPUT();
  // The peak use must be recorded before the pointers go back and the nested texts are discarded.
  RAISE_HIGH_WATER_MARKS(false);
  TEXT_PTR = SAVE_TEXT_PTR;
  TOK_PTR = SAVE_TOK_PTR;
  NEXT_CONTROL = SAVE_NEXT_CONTROL;
}

void FINISH_PASCAL() {
  OUT_STR("\\P");
  if (TOK_PTR + 2 > MAX_TOKS) CAPACITY_EXCEEDED("лексем");
  APP(FMT_FORCE);
  APP_COMMENT();
  TEXT_POINTER p = TRANSLATE();
  APP(TEXT_FLAG + p);
  MAKE_OUTPUT();
  // A final "\6" is removed and a final "\7" becomes "\Y", since the paragraph ends here anyway.
  if (OUT_PTR > 1 && OUT_BUF[OUT_PTR - 1] == '\\') {
    if (OUT_BUF[OUT_PTR] == '6') OUT_PTR -= 2;
    else if (OUT_BUF[OUT_PTR] == '7') OUT_BUF[OUT_PTR] = 'Y';
  }
  OUT_STR("\\par");
  FINISH_LINE();
  RAISE_HIGH_WATER_MARKS(true);
  TOK_PTR = 1;
  TEXT_PTR = 1;
  SCRAP_PTR = 0;
}
