// The console channel: standard output, collected in a block and written out
// when full, before standard input is read and before the process ends.
// This is where the console's encoding is applied: messages are written in
// the sources in UTF-8, the program's characters are code page 866.
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "driver/driver.h"
#include "encoding/encoding.h"
#include "platform/platform.h"

bool CONSOLE_IN_UTF8 = false;
bool CONSOLE_FAILED = false;

namespace {
char CONSOLE_BUF[1 << 14];
int CONSOLE_FILL = 0;

void CONSOLE_PUT(char c) {
  if (CONSOLE_FILL == static_cast<int>(sizeof CONSOLE_BUF)) CONSOLE_FLUSH();
  CONSOLE_BUF[CONSOLE_FILL++] = c;
}

void CONSOLE_RAW(const char* bytes, int len) {
  for (int i = 0; i < len; ++i) CONSOLE_PUT(bytes[i]);
}
}  // namespace

void CONSOLE_FLUSH() {
  int done = 0;
  while (done < CONSOLE_FILL && !CONSOLE_FAILED) {
    long n = platform::write_some(platform::kStandardOutput, CONSOLE_BUF + done,
                                  static_cast<size_t>(CONSOLE_FILL - done));
    if (n < 0 && errno == EINTR) continue;
    // A full, closed or broken standard output: the run goes on and its
    // document is written, but its status will say so.
    if (n <= 0) CONSOLE_FAILED = true;
    else done += static_cast<int>(n);
  }
  CONSOLE_FILL = 0;
}

void CONSOLE_TEXT(const char* utf8) {
  if (CONSOLE_IN_UTF8) {
    for (const char* s = CORRECTED_TEXT(utf8); *s != '\0'; ++s) CONSOLE_PUT(*s);
    return;
  }
  const auto* p = reinterpret_cast<const uint8_t*>(utf8);
  const uint8_t* end = p;
  while (*end != 0) ++end;
  while (p < end) {
    char32_t cp;
    int n = encoding::decode_utf8(p, end, cp);
    int b = n > 0 ? encoding::unicode_to_cp866(cp) : -1;
    CONSOLE_PUT(b < 0 ? '?' : static_cast<char>(b));
    p += n > 0 ? n : 1;
  }
}

void CONSOLE_BYTE(ASCII_CODE c) {
  if (!CONSOLE_IN_UTF8 || c < 0x80) {
    CONSOLE_PUT(static_cast<char>(c));
    return;
  }
  const encoding::Utf8Form& form = encoding::cp866_utf8_form(c);
  CONSOLE_RAW(form.bytes, form.length);
}

void CONSOLE_BUFFER_CHAR(ASCII_CODE c) {
  if (c == 9) {
    CONSOLE_PUT(' ');
  } else if (!IS_TYPOGRAPHY(c)) {
    CONSOLE_BYTE(XCHR[c]);
  } else {
    const char32_t shown = TYPOGRAPHY_OF(c).character;
    char bytes[4];
    if (CONSOLE_IN_UTF8) CONSOLE_RAW(bytes, encoding::encode_utf8(shown, bytes));
    else CONSOLE_PUT(static_cast<char>(encoding::unicode_to_cp866(shown) >= 0 ? encoding::unicode_to_cp866(shown) : '?'));
  }
}

void CONSOLE_FILE_NAME(const FILE_NAME& name) {
  if (CONSOLE_IN_UTF8) {
    const std::string shown =
        platform::file_name_to_utf8(std::string_view(name.TEXT, static_cast<size_t>(name.LEN)));
    CONSOLE_RAW(shown.data(), static_cast<int>(shown.size()));
    return;
  }
  FILE_NAME shown = TRANSDOS(name);
  CONSOLE_RAW(shown.TEXT, shown.LEN);
}

void CONSOLE_NUMBER(long n) {
  char tmp[24];
  int len = std::snprintf(tmp, sizeof tmp, "%ld", n);
  CONSOLE_RAW(tmp, len);
}

void CONSOLE_COUNT(long n, int noun) {
  CONSOLE_NUMBER(n);
  CONSOLE_PUT(' ');
  CONSOLE_TEXT(COUNTED_NOUN(n, noun, CONSOLE_IN_UTF8));
}

void CONSOLE_NEWLINE() { CONSOLE_PUT('\n'); }
