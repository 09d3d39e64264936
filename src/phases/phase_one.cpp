// Phase one: the whole input read once to learn where every name is used
// and defined, which modules were changed and which words a format
// definition makes typeset like others.
#include "driver/driver.h"
#include "input/input.h"
#include "names/names.h"
#include "phases/phases.h"
#include "scanner/scanner.h"

// PHASE_I numbers the modules and MODULE_XREFS walks through the documentation, definitions and
// code of each. The routines share NEXT_CONTROL as the token being looked at, and the numeric
// order of the control codes decides where a part ends. PASCAL_XREF records identifiers in code,
// while OUTER_XREF also steps through comments and the code quoted in them. MOD_CHECK runs last,
// since it needs complete lists.
bool PHASE_ONE;
int MODULE_COUNT;
bool CHANGE_EXISTS;
NAME_POINTER LHS;
NAME_POINTER RHS;

void PASCAL_XREF() {
  while (NEXT_CONTROL < CODE_FORMAT) {
    if (NEXT_CONTROL >= CODE_IDENTIFIER && NEXT_CONTROL <= CODE_INDEX_TYPEWRITER) {
      int P = ID_LOOKUP(NEXT_CONTROL - CODE_IDENTIFIER);
      NEW_XREF(P);
      // The identifier after such a word is recorded as a definition.
      if (ILK[P] == ILK_PROCEDURE || ILK[P] == ILK_VAR) XREF_SWITCH = DEF_MARK;
    }
    NEXT_CONTROL = GET_NEXT();
    // Tested after reading on, so the "|" that opens quoted code does not end it at once.
    if (NEXT_CONTROL == '|' || NEXT_CONTROL == '{') return;
  }
}

void OUTER_XREF() {
  while (NEXT_CONTROL < CODE_FORMAT) {
    if (NEXT_CONTROL != '{') {
      PASCAL_XREF();
      continue;
    }
    EIGHT_BITS BAL = SKIP_COMMENT(1);
    // A placeholder that PASCAL_XREF steps over to read the token after the "|" or after the
    // comment.
    NEXT_CONTROL = '|';
    while (BAL > 0) {
      PASCAL_XREF();
      if (NEXT_CONTROL == '|') BAL = SKIP_COMMENT(BAL);
      else BAL = 0;
    }
  }
}

namespace {

void FORMAT_DEFINITION() {
  NEXT_CONTROL = GET_NEXT();
  if (NEXT_CONTROL != CODE_IDENTIFIER) return;
  LHS = ID_LOOKUP(ILK_NORMAL);
  ILK[LHS] = ILK_NORMAL;
  NEW_XREF(LHS);
  NEXT_CONTROL = GET_NEXT();
  if (NEXT_CONTROL != CODE_EQUIVALENCE) return;
  NEXT_CONTROL = GET_NEXT();
  if (NEXT_CONTROL != CODE_IDENTIFIER) return;
  RHS = ID_LOOKUP(ILK_NORMAL);
  ILK[LHS] = ILK[RHS];
  // With its class above 3, RHS would be skipped by NEW_XREF. For a word of class 5, LHS takes 5,
  // RHS is 0 during the call and then gets 5 back from LHS.
  ILK[RHS] = ILK_NORMAL;
  NEW_XREF(RHS);
  ILK[RHS] = ILK[LHS];
  NEXT_CONTROL = GET_NEXT();
}

void MODULE_XREFS() {
  // Documentation part.
  do {
    NEXT_CONTROL = SKIP_PAV();
    switch (NEXT_CONTROL) {
      case CODE_INDEX_DEFINITION: XREF_SWITCH = DEF_MARK; break;
      case CODE_NO_DEFINITION: XREF_SWITCH = 0; break;
      case '|': PASCAL_XREF(); break;
      case CODE_INDEX_ROMAN: case CODE_INDEX_USER: case CODE_INDEX_TYPEWRITER:
      case CODE_MODULE_NAME:
        // Backs up to the start of the control code so that GET_NEXT scans it again with its text.
        LOC -= 2;
        NEXT_CONTROL = GET_NEXT();
        if (NEXT_CONTROL != CODE_MODULE_NAME) NEW_XREF(ID_LOOKUP(NEXT_CONTROL - CODE_IDENTIFIER));
        break;
      default: break;
    }
  } while (NEXT_CONTROL < CODE_FORMAT);
  // Definition part.
  while (NEXT_CONTROL <= CODE_DEFINITION) {
    XREF_SWITCH = DEF_MARK;
    if (NEXT_CONTROL == CODE_DEFINITION) NEXT_CONTROL = GET_NEXT();
    else FORMAT_DEFINITION();
    OUTER_XREF();
  }
  // Code part.
  if (NEXT_CONTROL <= CODE_MODULE_NAME) {
    // In a named code part the first name is the definition; NEW_MOD_XREF then clears the switch,
    // so later names count as uses.
    MOD_XREF_SWITCH = NEXT_CONTROL == CODE_BEGIN_CODE ? 0 : DEF_MARK;
    do {
      if (NEXT_CONTROL == CODE_MODULE_NAME) NEW_MOD_XREF(CUR_MODULE);
      NEXT_CONTROL = GET_NEXT();
      OUTER_XREF();
    } while (NEXT_CONTROL <= CODE_MODULE_NAME);
  }
}

}  // namespace

void PHASE_I() {
  PHASE_ONE = true;
  PHASE_THREE = false;
  RESET_INPUT();
  MODULE_COUNT = 0;
  SKIP_LIMBO();
  CHANGE_EXISTS = false;
  while (!INPUT_HAS_ENDED) {
    ++MODULE_COUNT;
    if (MODULE_COUNT == MAX_MODULES) CAPACITY_EXCEEDED("номеров разделов");
    CHANGED_MODULE[MODULE_COUNT] = CHANGING;
    if (LOC > 0 && BUFFER[LOC - 1] == '*') {
      CONSOLE_TEXT("*");
      CONSOLE_NUMBER(MODULE_COUNT);
    }
    MODULE_XREFS();
    if (CHANGED_MODULE[MODULE_COUNT]) CHANGE_EXISTS = true;
  }
  // PHASE_III relies on this mark when it ends the list of changed modules.
  CHANGED_MODULE[MODULE_COUNT] = CHANGE_EXISTS;
  PHASE_ONE = false;
  MOD_CHECK(ILK[0]);
}

void MOD_CHECK(int P) {
  if (P == 0) return;
  MOD_CHECK(LINK[P]);
  CUR_XREF = XREF[P];
  // Definitions stand at the front, so the first entry is enough; an empty list reads the 0 of the
  // sentinel.
  if (XMEM[CUR_XREF].NUM_FIELD < DEF_MARK) {
    CONSOLE_NEWLINE();
    CONSOLE_TEXT("! Ни где не определён: <");
    PRINT_ID(P);
    CONSOLE_TEXT(">");
    MARK_WARNING();
  }
  while (XMEM[CUR_XREF].NUM_FIELD >= DEF_MARK) CUR_XREF = XMEM[CUR_XREF].XLINK_FIELD;
  if (CUR_XREF == 0) {
    CONSOLE_NEWLINE();
    CONSOLE_TEXT("! Ни где не используется: <");
    PRINT_ID(P);
    CONSOLE_TEXT(">");
    MARK_WARNING();
  }
  MOD_CHECK(ILK[P]);
}
