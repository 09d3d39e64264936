// Scanner: control codes and the token scanner over the merged input.
#pragma once

#include "driver/driver.h"

// ---------------------------------------------------------------- codes
constexpr int CODE_IGNORE = 0;
constexpr int CODE_VERBATIM = 2;
constexpr int CODE_FORCE_LINE = 3;
constexpr int CODE_AND_SIGN = 4;
constexpr int CODE_NOT_SIGN = 5;
constexpr int CODE_IN_SIGN = 6;
constexpr int CODE_COMMENT_OPEN = 9;
constexpr int CODE_COMMENT_CLOSE = 10;
constexpr int CODE_OCTAL = 12;
constexpr int CODE_HEX = 13;
constexpr int CODE_ASSIGN = 24;
constexpr int CODE_NOT_EQUAL = 26;
constexpr int CODE_LESS_EQUAL = 28;
constexpr int CODE_GREATER_EQUAL = 29;
constexpr int CODE_EQUIVALENCE = 30;
constexpr int CODE_OR_SIGN = 31;
constexpr int CODE_DOUBLE_DOT = 32;
constexpr int CODE_NO_DEFINITION = 125;
constexpr int CODE_INDEX_DEFINITION = 126;
constexpr int CODE_EXPONENT = 128;
constexpr int CODE_STRING = 129;
constexpr int CODE_IDENTIFIER = 130;
constexpr int CODE_INDEX_ROMAN = 131;
constexpr int CODE_INDEX_USER = 132;
constexpr int CODE_INDEX_TYPEWRITER = 133;
constexpr int CODE_TYPESET_STRING = 134;
constexpr int CODE_CHECKSUM = 135;
constexpr int CODE_JOIN = 136;
constexpr int CODE_THIN_SPACE = 137;
constexpr int CODE_MATH_BREAK = 138;
constexpr int CODE_LINE_BREAK = 139;
constexpr int CODE_BIG_LINE_BREAK = 140;
constexpr int CODE_NO_LINE_BREAK = 141;
constexpr int CODE_INVISIBLE_SEMI = 142;
constexpr int CODE_FORMAT = 143;
constexpr int CODE_DEFINITION = 144;
constexpr int CODE_BEGIN_CODE = 145;
constexpr int CODE_MODULE_NAME = 146;
constexpr int CODE_NEW_MODULE = 147;

extern int NEXT_CONTROL;
extern bool ASM_ALL;
extern bool SCANNING_HEX;
extern bool FCYR_SIGN;

EIGHT_BITS CONTROL_CODE(ASCII_CODE C);
// Russian typography at BUFFER[K] where the document does not spell it
// (Pascal text, the limbo): the no-break space becomes the byte code page
// 866 has for it; anything else is reported in phase two, as a character
// 866 lacks, and becomes "?".  Returns the new byte.
ASCII_CODE UNSPELLED_TYPOGRAPHY(int K);
EIGHT_BITS GET_NEXT();
void SKIP_LIMBO();
EIGHT_BITS SKIP_PAV();
EIGHT_BITS SKIP_COMMENT(EIGHT_BITS BAL);
