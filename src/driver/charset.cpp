// Character tables between the files and the program, and the conversion of
// file names between the console's code page 866 and the file system's 1251.
#include <cstdio>

#include "driver/driver.h"

ASCII_CODE XORD[256];
ASCII_CODE XCHR[256];

void INIT_CHARACTER_TABLES() {
  // Printable characters and everything from 128 up stand for themselves;
  // control characters become blanks.
  for (int i = 0; i < 256; ++i) {
    bool control = i < 32 || i == 127;
    XCHR[i] = static_cast<ASCII_CODE>(control ? ' ' : i);
  }
  for (int i = 0; i < 256; ++i) XORD[i] = ' ';
  for (int i = 1; i < 256; ++i) XORD[XCHR[i]] = static_cast<ASCII_CODE>(i);
  XORD[static_cast<int>(' ')] = ' ';
}

std::string CHARACTER_TEXT(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  if (!CONSOLE_IN_UTF8 || c < 0x20 || (c >= 0x7F && c < 0xA0)) return code;
  char bytes[4];
  const int n = encoding::encode_utf8(c, bytes);
  return "«" + std::string(bytes, static_cast<size_t>(n)) + "» " + code;
}

std::string BYTE_TEXT(uint8_t b) {
  char code[8];
  std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(b));
  return code;
}

void TRANSWIN(FILE_NAME& T) {
  for (int i = 0; i < T.LEN; ++i) {
    int c = static_cast<unsigned char>(T.TEXT[i]);
    if (c >= 0x80 && c <= 0xAF) c += 64;        // А..Я, а..п
    else if (c >= 0xE0 && c <= 0xEF) c += 16;   // р..я
    else if (c == 0xF0) c = 0xA8;               // Ё
    else if (c == 0xF1) c = 0xB8;               // ё
    T.TEXT[i] = static_cast<char>(c);
  }
}

FILE_NAME TRANSDOS(const FILE_NAME& T) {
  FILE_NAME R = T;
  for (int i = 0; i < R.LEN; ++i) {
    int c = static_cast<unsigned char>(R.TEXT[i]);
    if (c >= 0xC0 && c <= 0xEF) c -= 64;        // А..Я, а..п
    else if (c >= 0xF0) c -= 16;                // р..я
    else if (c == 0xA8) c = 0xF0;               // Ё
    else if (c == 0xB8) c = 0xF1;               // ё
    R.TEXT[i] = static_cast<char>(c);
  }
  return R;
}
