// Control codes: the character after an "@" turned into a code number, with
// the assembler switch.
#include "driver/driver.h"
#include "scanner/scanner.h"

// Turns the character that follows an "@" into one of the CODE_ constants, upper and lower case
// letters alike. Some codes also set ASM_ALL as a side effect, so a call changes state even when
// its result is dropped. A stray closer or an unknown character is reported and becomes
// CODE_IGNORE, so scanning can go on.
int NEXT_CONTROL;
// True after "@E", "@A" or "@(", false after "@D", "@P", "@<" or a new module; other codes leave
// it alone. SCAN_MODULE_NAME reads it to skip the prefix of continued lines.
bool ASM_ALL;

EIGHT_BITS CONTROL_CODE(ASCII_CODE C) {
  switch (C) {
    case '@': return '@';
    case '\'': return CODE_OCTAL;
    case '"': return CODE_HEX;
    case '$': return CODE_CHECKSUM;
    case ' ': case 9: case '*':
      ASM_ALL = false;
      return CODE_NEW_MODULE;
    case '=': return CODE_VERBATIM;
    case '\\': return CODE_FORCE_LINE;
    case 'D': case 'd':
      ASM_ALL = false;
      return CODE_DEFINITION;
    case 'E': case 'e':
      ASM_ALL = true;
      return CODE_DEFINITION;
    case 'F': case 'f': return CODE_FORMAT;
    case '{': return CODE_COMMENT_OPEN;
    case '}': return CODE_COMMENT_CLOSE;
    case 'P': case 'p':
      ASM_ALL = false;
      return CODE_BEGIN_CODE;
    case 'A': case 'a':
      ASM_ALL = true;
      return CODE_BEGIN_CODE;
    case 'T': case 't': return CODE_TYPESET_STRING;
    case '&': return CODE_JOIN;
    case '<':
      ASM_ALL = false;
      return CODE_MODULE_NAME;
    case '(':
      ASM_ALL = true;
      return CODE_MODULE_NAME;
    case '!': return CODE_INDEX_DEFINITION;
    case '?': return CODE_NO_DEFINITION;
    case '^': return CODE_INDEX_ROMAN;
    case ':': return CODE_INDEX_USER;
    case '.': return CODE_INDEX_TYPEWRITER;
    case ',': return CODE_THIN_SPACE;
    case '|': return CODE_MATH_BREAK;
    case '/': return CODE_LINE_BREAK;
    case '#': return CODE_BIG_LINE_BREAK;
    case '+': return CODE_NO_LINE_BREAK;
    case ';': return CODE_INVISIBLE_SEMI;
    case '>':
      REPORT_ERROR("! Лишняя @>");
      return CODE_IGNORE;
    case ')':
      REPORT_ERROR("! Лишняя @)");
      return CODE_IGNORE;
    default:
      REPORT_ERROR("! Неизвестный управляющий код");
      return CODE_IGNORE;
  }
}
