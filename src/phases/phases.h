// The three passes: cross-references, module typesetting, index and list.
#pragma once

#include "driver/driver.h"

// ---------------------------------------------------------------- phase one
extern bool PHASE_ONE;
// Counts from 1 and restarts in phases one and two; phase three takes it as the number of the last
// module.
extern int MODULE_COUNT;
extern bool CHANGE_EXISTS;
extern NAME_POINTER LHS;
extern NAME_POINTER RHS;

void PHASE_I();
void PASCAL_XREF();
void OUTER_XREF();
void MOD_CHECK(int P);

// ---------------------------------------------------------------- phase two
extern int32_t SAVE_LINE;
extern int SAVE_PLACE;
extern NAME_POINTER THIS_MODULE;
// Shared cursor into XMEM: MOD_CHECK moves it along a list, and FOOTNOTE expects it at the first
// entry to write.
extern XREF_NUMBER CUR_XREF;
extern XREF_NUMBER FIRST_XREF;
extern XREF_NUMBER MID_XREF;
extern XREF_NUMBER THIS_XREF;
extern XREF_NUMBER NEXT_XREF;

void PHASE_II();
void FOOTNOTE(int FLAG);

// ---------------------------------------------------------------- phase three
extern ASCII_CODE COLLATE[194];
extern NAME_POINTER BUCKET[256];
extern NAME_POINTER BLINK[MAX_NAMES + 1];
extern NAME_POINTER NEXT_NAME;
extern int CUR_DEPTH;
extern int CUR_BYTE;
extern int CUR_BANK;
extern int CUR_VAL;
// Highest level the sort stack has reached.
extern int MAX_SORT_PTR;

void INIT_COLLATE();
void UNBUCKET(int D);
void PHASE_III();
// Walks the tree in order, resetting the token, text and scrap counters for each name.
void MOD_PRINT(int P);
