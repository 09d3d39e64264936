// Pascal translation: token memory and scraps, the scrap builders, the
// reduction engine with its grammar, and the rendering of translations.
#pragma once

#include "driver/driver.h"

// ---------------------------------------------------------------- categories
constexpr int CAT_SIMPLE = 1;
constexpr int CAT_MATH = 2;
constexpr int CAT_INTRO_WORD = 3;
constexpr int CAT_OPEN = 4;
constexpr int CAT_BEGIN = 5;
constexpr int CAT_CLOSE = 6;
constexpr int CAT_HEAD_START = 7;
constexpr int CAT_HEAD_END = 8;
constexpr int CAT_SEMICOLON = 9;
constexpr int CAT_TERMINATOR = 10;
constexpr int CAT_STATEMENT = 11;
constexpr int CAT_CONDITION = 12;
constexpr int CAT_CLAUSE = 13;
constexpr int CAT_COLON = 14;
constexpr int CAT_EXPONENT = 15;
constexpr int CAT_PROC_HEAD = 16;
constexpr int CAT_CASE_HEAD = 17;
constexpr int CAT_RECORD_HEAD = 18;
constexpr int CAT_VAR_HEAD = 19;
constexpr int CAT_ELSE = 20;
constexpr int CAT_CASE = 21;
constexpr int CAT_MODULE_REF = 22;

// ---------------------------------------------------------------- tokens
constexpr int FMT_CYR_MARK = 1;
constexpr int FMT_MATH_BINARY = 131;
constexpr int FMT_MATH_RELATION = 132;
constexpr int FMT_MATH_OPERATOR = 133;
constexpr int FMT_BIG_CANCEL = 134;
constexpr int FMT_CANCEL = 135;
constexpr int FMT_INDENT = 136;
constexpr int FMT_OUTDENT = 137;
constexpr int FMT_OPT_BREAK = 138;
constexpr int FMT_BACKUP = 139;
constexpr int FMT_BREAK_SPACE = 140;
constexpr int FMT_FORCE = 141;
constexpr int FMT_BIG_FORCE = 142;
constexpr int FMT_END_TRANSLATION = 143;

constexpr int IDENT_FLAG = 10240;
constexpr int RESERVED_FLAG = 20480;
constexpr int MODULE_FLAG = 30720;
constexpr int TEXT_FLAG = 40960;
constexpr int INNER_TEXT_FLAG = 51200;

// ---------------------------------------------------------------- token memory
extern SIXTEEN_BITS TOK_MEM[MAX_TOKS + 1 + SPARE];
extern SIXTEEN_BITS TOK_START[MAX_TEXTS + 1 + SPARE];
extern int TEXT_PTR;
extern int TOK_PTR;
extern int MAX_TOK_PTR;
extern int MAX_TXT_PTR;

// ---------------------------------------------------------------- scraps
extern EIGHT_BITS CAT[MAX_SCRAPS + 1 + SPARE];
extern SIXTEEN_BITS TRANS[MAX_SCRAPS + 1 + SPARE];
extern int SCRAP_BASE;
extern int SCRAP_PTR;
extern int PP;
extern int LO_PTR;
extern int HI_PTR;
extern int MAX_SCR_PTR;

void INIT_TOKENS_AND_SCRAPS();

inline void APP(int x) { TOK_MEM[TOK_PTR++] = static_cast<SIXTEEN_BITS>(x); }
void APP_STR(const char* s);        // each character as one token
void APP_GUARDED(int x);            // fatal "лексем" when the store is full
inline void FREEZE_TEXT() { TOK_START[++TEXT_PTR] = static_cast<SIXTEEN_BITS>(TOK_PTR); }
inline void APP_SCRAP(int c) {      // a scrap made from the open text
  ++SCRAP_PTR;
  CAT[SCRAP_PTR] = static_cast<EIGHT_BITS>(c);
  TRANS[SCRAP_PTR] = static_cast<SIXTEEN_BITS>(TEXT_PTR);
  FREEZE_TEXT();
}
inline void APP_EMPTY_SCRAP(int c) {
  ++SCRAP_PTR;
  CAT[SCRAP_PTR] = static_cast<EIGHT_BITS>(c);
  TRANS[SCRAP_PTR] = 0;
}
// The room check made before each token is turned into scraps.
void CHECK_SCRAP_ROOM();
// Raises the high-water marks of tokens and texts (and of scraps, when
// asked) to the current values, before a capacity report.
void RAISE_HIGH_WATER_MARKS(bool scraps);

// ---------------------------------------------------------------- builders
void PASCAL_PARSE();
void EASY_CASES();
void SUB_CASES(int p);
void APP_COMMENT();
void APP_OCTAL();
void APP_HEX();

// ---------------------------------------------------------------- reduction
TEXT_POINTER TRANSLATE();
void RED(int j, int k, int c, int d);
void SQ(int j, int k, int c, int d);
void FIVE_CASES();
void ALPHA_CASES();
// Productions for the categories 9..22.
void SECOND_GROUP_CASES();

// ---------------------------------------------------------------- inline Pascal
TEXT_POINTER PASCAL_TRANSLATE();
void OUTER_PARSE();

// ---------------------------------------------------------------- rendering
constexpr int INNER_MODE = 0;
constexpr int OUTER_MODE = 1;
constexpr int OUT_MODULE_NAME = 128;
constexpr int OUT_RESERVED = 129;
constexpr int OUT_IDENTIFIER = 130;

struct OUTPUT_STATE {
  SIXTEEN_BITS END_FIELD;
  SIXTEEN_BITS TOK_FIELD;
  int MODE_FIELD;
};

extern OUTPUT_STATE CUR_STATE;
extern OUTPUT_STATE STACK[STACK_SIZE + 1];
extern int STACK_PTR;
extern int MAX_STACK_PTR;
extern NAME_POINTER CUR_NAME;

void PUSH_LEVEL(int p);
EIGHT_BITS GET_OUTPUT();
void MAKE_OUTPUT();
void OUTPUT_PASCAL();
void FINISH_PASCAL();
