// Names and cross-references: the name table, the module-name tree, the
// cross-reference lists and the reserved words.
#pragma once

#include "driver/driver.h"

// ---------------------------------------------------------------- classes
constexpr int ILK_NORMAL = 0;
// Classes 0 to 3 must stay consecutive: phase one gets them as NEXT_CONTROL - CODE_IDENTIFIER, and
// NEW_XREF treats a class above 3 as a reserved word.
constexpr int ILK_INDEX_ROMAN = 1;
constexpr int ILK_INDEX_USER = 2;
constexpr int ILK_INDEX_TYPEWRITER = 3;
constexpr int ILK_ARRAY = 4;
constexpr int ILK_BEGIN = 5;
constexpr int ILK_CASE = 6;
constexpr int ILK_CONST = 7;
constexpr int ILK_DIV = 8;
constexpr int ILK_DO = 9;
constexpr int ILK_ELSE = 10;
constexpr int ILK_END = 11;
constexpr int ILK_FOR = 12;
constexpr int ILK_GOTO = 13;
constexpr int ILK_IF = 14;
constexpr int ILK_NIL = 16;
constexpr int ILK_PROCEDURE = 17;
constexpr int ILK_RECORD = 18;
constexpr int ILK_REPEAT = 19;
constexpr int ILK_TO = 20;
constexpr int ILK_UNTIL = 21;
constexpr int ILK_VAR = 22;
constexpr int ILK_LOOP = 23;
constexpr int ILK_OPERATOR_WORD = 24;

// ---------------------------------------------------------------- name table
extern ASCII_CODE BYTE_MEM[2][MAX_BYTES + 1];
// Even and odd names fill separate banks of BYTE_MEM, so name P ends where name P + 2 begins. With
// BYTE_START[5] = 40 and BYTE_START[7] = 46, name 5 has six bytes in bank 1.
extern SIXTEEN_BITS BYTE_START[MAX_NAMES + 1];
extern int BYTE_PTR[2];
extern int NAME_PTR;
// Next name in a hash chain for identifiers; for module names, the subtree that sorts earlier.
extern SIXTEEN_BITS LINK[MAX_NAMES + 1];
// Class of an identifier; for module names, the subtree that sorts later, with the root in ILK[0].
extern SIXTEEN_BITS ILK[MAX_NAMES + 1];
extern SIXTEEN_BITS XREF[MAX_NAMES + 1];
extern SIXTEEN_BITS HASH[HASH_SIZE + 1];
extern int ID_FIRST;
extern int ID_LOC;

void INIT_NAME_TABLE();
NAME_POINTER ID_LOOKUP(int T);
void PRINT_ID(int P);
// Length of name P.
inline int NAME_LENGTH(int P) { return BYTE_START[P + 2] - BYTE_START[P]; }
inline const ASCII_CODE* NAME_BYTES(int P) { return &BYTE_MEM[P % 2][BYTE_START[P]]; }

// ---------------------------------------------------------------- module names
extern ASCII_CODE MOD_TEXT[LONGEST_NAME + 1];
extern NAME_POINTER CUR_MODULE;

NAME_POINTER MOD_LOOKUP(int L);
NAME_POINTER PREFIX_LOOKUP(int L);

// ---------------------------------------------------------------- cross-references
constexpr int DEF_MARK = 10240;

// A use in module 12 has NUM_FIELD 12, a definition there 10252. XLINK_FIELD is an index into
// XMEM, and 0 ends the list.
struct XREF_ENTRY {
  SIXTEEN_BITS NUM_FIELD;
  SIXTEEN_BITS XLINK_FIELD;
};

extern XREF_ENTRY XMEM[MAX_REFS + 1];
extern int XREF_PTR;
// Set to DEF_MARK to make the next recorded reference a definition; NEW_XREF then clears it.
extern int XREF_SWITCH;
extern int MOD_XREF_SWITCH;

void INIT_XREFS();
void NEW_XREF(int P);
void NEW_MOD_XREF(int P);

// ---------------------------------------------------------------- reserved words
void ENTER_RESERVED_WORDS();
