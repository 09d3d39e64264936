// The console channel: standard output, collected in a block and written out
// when full, before standard input is read and before the process ends.
#include <unistd.h>

#include <cstdio>

#include "driver/driver.h"

namespace {
char CONSOLE_BUF[1 << 14];
int CONSOLE_FILL = 0;

void CONSOLE_PUT(char c) {
  if (CONSOLE_FILL == static_cast<int>(sizeof CONSOLE_BUF)) CONSOLE_FLUSH();
  CONSOLE_BUF[CONSOLE_FILL++] = c;
}
}  // namespace

void CONSOLE_FLUSH() {
  int done = 0;
  while (done < CONSOLE_FILL) {
    ssize_t n = write(1, CONSOLE_BUF + done, static_cast<size_t>(CONSOLE_FILL - done));
    if (n <= 0) break;  // nobody listens: nothing better to do than go on
    done += static_cast<int>(n);
  }
  CONSOLE_FILL = 0;
}

int UTF8_TO_CP866(const char* utf8, char* out, int cap) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(utf8);
  int n = 0;
  while (*s != 0 && n < cap) {
    unsigned cp;
    if (*s < 0x80) {
      cp = *s++;
    } else if ((*s & 0xE0) == 0xC0 && (s[1] & 0xC0) == 0x80) {
      cp = ((s[0] & 0x1Fu) << 6) | (s[1] & 0x3Fu);
      s += 2;
    } else {
      // Messages hold only ASCII and Russian letters; anything else is shown
      // as a question mark rather than as broken bytes.
      ++s;
      while ((*s & 0xC0) == 0x80) ++s;
      out[n++] = '?';
      continue;
    }
    int c;
    if (cp < 0x80) c = static_cast<int>(cp);
    else if (cp >= 0x410 && cp <= 0x43F) c = static_cast<int>(cp - 0x410 + 0x80);
    else if (cp >= 0x440 && cp <= 0x44F) c = static_cast<int>(cp - 0x440 + 0xE0);
    else if (cp == 0x401) c = 0xF0;
    else if (cp == 0x451) c = 0xF1;
    else c = '?';
    out[n++] = static_cast<char>(c);
  }
  return n;
}

void CONSOLE_TEXT(const char* utf8) {
  char tmp[512];
  int n = UTF8_TO_CP866(utf8, tmp, static_cast<int>(sizeof tmp));
  CONSOLE_BYTES(tmp, n);
}

void CONSOLE_BYTES(const char* bytes, int len) {
  for (int i = 0; i < len; ++i) CONSOLE_PUT(bytes[i]);
}

void CONSOLE_BYTE(ASCII_CODE c) { CONSOLE_PUT(static_cast<char>(c)); }

void CONSOLE_NUMBER(long n) {
  char tmp[24];
  int len = std::snprintf(tmp, sizeof tmp, "%ld", n);
  CONSOLE_BYTES(tmp, len);
}

void CONSOLE_NEWLINE() { CONSOLE_PUT('\n'); }
