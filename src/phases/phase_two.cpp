// Phase two: every module written in order, its head, documentation,
// definitions and code part, and the footnotes of a module-name definition.
#include "driver/driver.h"
#include "input/input.h"
#include "names/names.h"
#include "output/output.h"
#include "phases/phases.h"
#include "scanner/scanner.h"
#include "translate/translate.h"

// Reads the input a second time and writes each module using the cross-references gathered in
// phase one, which must have finished. PHASE_II writes the module head, then calls the parts in
// turn, each leaving in NEXT_CONTROL the code that selects the next one. SAVE_LINE and SAVE_PLACE
// tell a part whether anything was written before it. THIS_MODULE stays nonzero only after the
// first definition of a module name, and that is when FOOTNOTES runs.
int32_t SAVE_LINE;
int SAVE_PLACE;
NAME_POINTER THIS_MODULE;
XREF_NUMBER CUR_XREF;
XREF_NUMBER FIRST_XREF;
XREF_NUMBER MID_XREF;
XREF_NUMBER THIS_XREF;
XREF_NUMBER NEXT_XREF;

// Writes the run of entries above FLAG, starting at CUR_XREF, and leaves CUR_XREF just past it, so
// a call with DEF_MARK can be followed by one with 0. Uses in modules 3, 5 and 9, none changed,
// give \Us3, 5\ETs9. and uses in 3 and 5 give \Us3\ET5.
void FOOTNOTE(int FLAG) {
  if (XMEM[CUR_XREF].NUM_FIELD <= FLAG) return;
  FINISH_LINE();
  OUT_CHAR('\\');
  OUT_CHAR(FLAG == 0 ? 'U' : 'A');
  XREF_NUMBER q = CUR_XREF;
  if (XMEM[XMEM[q].XLINK_FIELD].NUM_FIELD > FLAG) OUT_CHAR('s');
  for (;;) {
    OUT_MOD(XMEM[CUR_XREF].NUM_FIELD - FLAG);
    CUR_XREF = XMEM[CUR_XREF].XLINK_FIELD;
    if (XMEM[CUR_XREF].NUM_FIELD <= FLAG) break;
    if (XMEM[XMEM[CUR_XREF].XLINK_FIELD].NUM_FIELD > FLAG) {
      OUT_STR(", ");
    } else {
      OUT_STR("\\ET");
      // The plural form is for three or more entries; with two, CUR_XREF is the second entry here.
      if (CUR_XREF != XMEM[q].XLINK_FIELD) OUT_CHAR('s');
    }
  }
  OUT_CHAR('.');
}

namespace {

// Compares the line number as well as the column, since a flush can bring OUT_PTR back to an old
// value.
bool OUTPUT_MOVED() { return SAVE_LINE != OUT_LINE || SAVE_PLACE != OUT_PTR; }

void SAVE_POSITION() {
  SAVE_LINE = OUT_LINE;
  SAVE_PLACE = OUT_PTR;
}

void START_PASCAL() {
  STACK_PTR = 0;
  CUR_STATE.MODE_FIELD = OUTER_MODE;
}

// Copies text until a code of CODE_FORMAT or above arrives, which stays in NEXT_CONTROL for
// PHASE_II to choose the next part.
void DOCUMENTATION_PART() {
  do {
    NEXT_CONTROL = COPY_PAV();
    switch (NEXT_CONTROL) {
      case '|':
        START_PASCAL();
        OUTPUT_PASCAL();
        break;
      case '@':
        OUT_CHAR('@');
        break;
      case CODE_OCTAL:
        OUT_STR("\\O{");
        while (BUFFER[LOC] >= '0' && BUFFER[LOC] <= '7') OUT_CHAR(BUFFER[LOC++]);
        OUT_CHAR('}');
        break;
      case CODE_HEX:
        OUT_STR("\\H{");
        while ((BUFFER[LOC] >= '0' && BUFFER[LOC] <= '9') || (BUFFER[LOC] >= 'A' && BUFFER[LOC] <= 'F'))
          OUT_CHAR(BUFFER[LOC++]);
        OUT_CHAR('}');
        break;
      case CODE_TYPESET_STRING: case CODE_INDEX_ROMAN: case CODE_INDEX_USER:
      case CODE_INDEX_TYPEWRITER: case CODE_MODULE_NAME:
        // Returns to the start of the control code so that GET_NEXT consumes its whole text;
        // otherwise that text would be copied into the document.
        LOC -= 2;
        NEXT_CONTROL = GET_NEXT();
        if (NEXT_CONTROL == CODE_TYPESET_STRING)
          REPORT_ERROR("! Строке PaV следует быть только в тексте Паскаля");
        break;
      case CODE_COMMENT_OPEN: case CODE_COMMENT_CLOSE: case CODE_CHECKSUM: case CODE_JOIN:
      case CODE_THIN_SPACE: case CODE_MATH_BREAK: case CODE_LINE_BREAK:
      case CODE_BIG_LINE_BREAK: case CODE_NO_LINE_BREAK: case CODE_INVISIBLE_SEMI:
        REPORT_ERROR("! Вы не можете делать так в тексте PaV");
        break;
      default:
        break;
    }
  } while (NEXT_CONTROL < CODE_FORMAT);
}

// An identifier of a definition's head as a math scrap.
void IDENTIFIER_SCRAP() {
  CHECK_SCRAP_ROOM();
  APP(IDENT_FLAG + ID_LOOKUP(ILK_NORMAL));
  APP_SCRAP(CAT_MATH);
}

void DEFINITION_PART() {
  if (OUTPUT_MOVED()) OUT_STR("\\Y");
  // Taken after the \Y, so CODE_PART sees only what the definitions themselves write.
  SAVE_POSITION();
  while (NEXT_CONTROL <= CODE_DEFINITION) {
    START_PASCAL();
    if (NEXT_CONTROL == CODE_DEFINITION) {
      CHECK_SCRAP_ROOM();
      APP_STR("\\D");
      APP_SCRAP(CAT_INTRO_WORD);
      NEXT_CONTROL = GET_NEXT();
      if (NEXT_CONTROL != CODE_IDENTIFIER) REPORT_ERROR("! Негодное определение макроса");
      else IDENTIFIER_SCRAP();
      NEXT_CONTROL = GET_NEXT();
    } else {
      CHECK_SCRAP_ROOM();
      APP_STR("\\F");
      APP_SCRAP(CAT_INTRO_WORD);
      NEXT_CONTROL = GET_NEXT();
      if (NEXT_CONTROL == CODE_IDENTIFIER) {
        IDENTIFIER_SCRAP();
        NEXT_CONTROL = GET_NEXT();
        if (NEXT_CONTROL == CODE_EQUIVALENCE) {
          CHECK_SCRAP_ROOM();
          APP_STR("\\S");
          APP_SCRAP(CAT_MATH);
          NEXT_CONTROL = GET_NEXT();
          if (NEXT_CONTROL == CODE_IDENTIFIER) {
            IDENTIFIER_SCRAP();
            // Fifth scrap of a complete head, after \F, the first identifier, \S and the second
            // identifier. The check below counts on it: a head that breaks off earlier has fewer.
            APP_EMPTY_SCRAP(CAT_SEMICOLON);
            NEXT_CONTROL = GET_NEXT();
          }
        }
      }
      if (SCRAP_PTR != 5) REPORT_ERROR("! Негодное определение формата");
    }
    OUTER_PARSE();
    FINISH_PASCAL();
  }
}

void CODE_PART() {
  if (OUTPUT_MOVED()) OUT_STR("\\Y");
  START_PASCAL();
  if (NEXT_CONTROL == CODE_BEGIN_CODE) {
    NEXT_CONTROL = GET_NEXT();
  } else {
    // Saved because CUR_MODULE changes when a module name is met in the code.
    THIS_MODULE = CUR_MODULE;
    // Skips plus signs, so a continuation may be written with += as well as =.
    do NEXT_CONTROL = GET_NEXT();
    while (NEXT_CONTROL == '+');
    if (NEXT_CONTROL != '=' && NEXT_CONTROL != CODE_EQUIVALENCE)
      REPORT_ERROR("! Вам нужен знак = после имени раздела");
    else
      NEXT_CONTROL = GET_NEXT();
    CHECK_SCRAP_ROOM();
    // OUT_PTR > 1 keeps both characters looked at within the line, whose text starts at
    // OUT_BUF[1].
    if (OUT_PTR > 1 && OUT_BUF[OUT_PTR] == 'Y' && OUT_BUF[OUT_PTR - 1] == '\\') APP(FMT_BACKUP);
    APP(MODULE_FLAG + THIS_MODULE);
    APP_SCRAP(CAT_MODULE_REF);
    CUR_XREF = XREF[THIS_MODULE];
    // The head of the list is the first definition. For a name defined in modules 4 and 9 it is
    // 10244, so in module 9 the comparison with 10249 fails and the part is marked as a
    // continuation.
    if (XMEM[CUR_XREF].NUM_FIELD != MODULE_COUNT + DEF_MARK) {
      CHECK_SCRAP_ROOM();
      APP(FMT_MATH_RELATION);
      APP('+');
      APP('}');
      APP_SCRAP(CAT_MATH);
      // Keeps PHASE_II from writing the footnotes again.
      THIS_MODULE = 0;
    }
    CHECK_SCRAP_ROOM();
    APP_STR("\\S");
    APP_SCRAP(CAT_MATH);
    CHECK_SCRAP_ROOM();
    APP(FMT_FORCE);
    APP_SCRAP(CAT_SEMICOLON);
  }
  while (NEXT_CONTROL <= CODE_MODULE_NAME) {
    OUTER_PARSE();
    // A code that has no place here is reported and passed over, so the loop moves on.
    if (NEXT_CONTROL < CODE_MODULE_NAME) {
      REPORT_ERROR("! Вы не можете так делать в тексте Паскаля");
      NEXT_CONTROL = GET_NEXT();
    } else if (NEXT_CONTROL == CODE_MODULE_NAME) {
      CHECK_SCRAP_ROOM();
      APP(MODULE_FLAG + CUR_MODULE);
      APP_SCRAP(CAT_MODULE_REF);
      NEXT_CONTROL = GET_NEXT();
    }
  }
  FINISH_PASCAL();
}

// Puts the other definitions and then the uses of THIS_MODULE in increasing
// module order after its first definition, and writes them.
void FOOTNOTES() {
  FIRST_XREF = XREF[THIS_MODULE];
  THIS_XREF = XMEM[FIRST_XREF].XLINK_FIELD;
  // Later definitions and uses are both stored newest first. Definitions in 4, 7 and 9 with uses
  // in 5 and 8 are linked as 10244, 10249, 10247, 8, 5 and become 10244, 10247, 10249, 5, 8.
  if (XMEM[THIS_XREF].NUM_FIELD > DEF_MARK) {
    // The newest definition ends up last once the run is reversed, so the uses are attached to it.
    MID_XREF = THIS_XREF;
    CUR_XREF = 0;
    do {
      NEXT_XREF = XMEM[THIS_XREF].XLINK_FIELD;
      XMEM[THIS_XREF].XLINK_FIELD = CUR_XREF;
      CUR_XREF = THIS_XREF;
      THIS_XREF = NEXT_XREF;
    } while (XMEM[THIS_XREF].NUM_FIELD > DEF_MARK);
    XMEM[FIRST_XREF].XLINK_FIELD = CUR_XREF;
  } else {
    MID_XREF = 0;
  }
  CUR_XREF = 0;
  while (THIS_XREF != 0) {
    NEXT_XREF = XMEM[THIS_XREF].XLINK_FIELD;
    XMEM[THIS_XREF].XLINK_FIELD = CUR_XREF;
    CUR_XREF = THIS_XREF;
    THIS_XREF = NEXT_XREF;
  }
  if (MID_XREF > 0) XMEM[MID_XREF].XLINK_FIELD = CUR_XREF;
  else XMEM[FIRST_XREF].XLINK_FIELD = CUR_XREF;
  // Starts after the first definition, which is the module being written. The new order stays in
  // XMEM, so a second run would reverse it again.
  CUR_XREF = XMEM[FIRST_XREF].XLINK_FIELD;
  FOOTNOTE(DEF_MARK);
  FOOTNOTE(0);
}

}  // namespace

void PHASE_II() {
  RESET_INPUT();
  CONSOLE_NEWLINE();
  CONSOLE_TEXT("Запись выходного файла...");
  MODULE_COUNT = 0;
  COPY_LIMBO();
  FINISH_LINE();
  // Flushing zero characters writes an empty line.
  FLUSH_BUFFER(0, false, false);
  while (!INPUT_HAS_ENDED) {
    ++MODULE_COUNT;
    // Both passes see the same modules; the guard only keeps a source that
    // fools the first pass from running past the module tables.
    if (MODULE_COUNT == MAX_MODULES) CAPACITY_EXCEEDED("номеров разделов");
    OUT_CHAR('\\');
    // The test of LOC comes first to avoid reading before BUFFER.
    if (LOC == 0 || BUFFER[LOC - 1] != '*') {
      OUT_CHAR('M');
    } else {
      OUT_CHAR('N');
      CONSOLE_TEXT("*");
      CONSOLE_NUMBER(MODULE_COUNT);
    }
    OUT_MOD(MODULE_COUNT);
    OUT_STR(". ");
    SAVE_POSITION();
    DOCUMENTATION_PART();
    if (NEXT_CONTROL <= CODE_DEFINITION) DEFINITION_PART();
    // Cleared for modules without a named code part, which get no footnotes.
    THIS_MODULE = 0;
    if (NEXT_CONTROL <= CODE_MODULE_NAME) CODE_PART();
    if (THIS_MODULE > 0) FOOTNOTES();
    OUT_STR("\\fi");
    FINISH_LINE();
    FLUSH_BUFFER(0, false, false);
  }
}
