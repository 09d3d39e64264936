// Copying of text: the limbo and documentation into the document, and the
// text of comments into token memory.  Russian typography read from a file
// not in 866 is spelled here as the document spells it, in documentation
// and comments; the limbo, which holds the document's own definitions,
// takes it as Pascal text does.
#include <cstring>

#include "driver/driver.h"
#include "input/input.h"
#include "output/output.h"
#include "scanner/scanner.h"
#include "translate/translate.h"

void COPY_LIMBO() {
  for (;;) {
    if (LOC > LIMIT) {
      FINISH_LINE();
      GET_LINE();
      if (INPUT_HAS_ENDED) return;
    }
    BUFFER[LIMIT + 1] = '@';
    while (BUFFER[LOC] != '@') {
      if (IS_TYPOGRAPHY(BUFFER[LOC])) UNSPELLED_TYPOGRAPHY(LOC);
      OUT_CHAR(BUFFER[LOC]);
      ++LOC;
    }
    if (LOC <= LIMIT) {
      LOC += 2;
      ASCII_CODE c = BUFFER[LOC - 1];
      if (c == ' ' || c == 9 || c == '*') return;
      if (c != 'z' && c != 'Z') {
        OUT_CHAR('@');
        if (c != '@') REPORT_ERROR("! Требуется удваивать @ вне разделов");
      }
    }
  }
}

namespace {
// The first typography code in [p, end), or end.
const ASCII_CODE* UNTIL_TYPOGRAPHY(const ASCII_CODE* p, const ASCII_CODE* end) {
  unsigned char any = 0;  // the usual line has none: one pass that vectorises
  for (const ASCII_CODE* q = p; q < end; ++q) any |= static_cast<unsigned char>(IS_TYPOGRAPHY(*q));
  if (any == 0) return end;
  while (!IS_TYPOGRAPHY(*p)) ++p;
  return p;
}

// The first "|" or "@" at or after p; the "@" planted after the line stops it.
const ASCII_CODE* NEXT_STOP(const ASCII_CODE* p) {
  const ASCII_CODE* at = static_cast<const ASCII_CODE*>(std::memchr(p, '@', static_cast<size_t>(BUFFER + LIMIT + 2 - p)));
  const void* bar = std::memchr(p, '|', static_cast<size_t>(at - p));
  return bar != nullptr ? static_cast<const ASCII_CODE*>(bar) : at;
}
}  // namespace

EIGHT_BITS COPY_PAV() {
  for (;;) {
    if (LOC > LIMIT) {
      FINISH_LINE();
      GET_LINE();
      if (INPUT_HAS_ENDED) return CODE_NEW_MODULE;
    }
    BUFFER[LIMIT + 1] = '@';
    // The text up to the next "|" or "@" goes to the output buffer in runs;
    // no document line begins with a blank.
    const ASCII_CODE* p = BUFFER + LOC;
    const ASCII_CODE* stop = NEXT_STOP(p);
    while (p < stop) {
      if (OUT_PTR == 0 && (*p == ' ' || *p == 9)) {
        ++p;
      } else if (OUT_PTR == LINE_LENGTH) {
        BREAK_OUT();
      } else if (IS_TYPOGRAPHY(*p)) {
        OUT_STR(TYPOGRAPHY_OF(*p).spelling);
        ++p;
      } else {
        int n = static_cast<int>(stop - p);
        if (n > LINE_LENGTH - OUT_PTR) n = LINE_LENGTH - OUT_PTR;
        n = static_cast<int>(UNTIL_TYPOGRAPHY(p, p + n) - p);
        std::memcpy(OUT_BUF + OUT_PTR + 1, p, static_cast<size_t>(n));
        OUT_PTR += n;
        p += n;
      }
    }
    LOC = static_cast<int>(stop - BUFFER) + 1;
    if (*stop == '|') return '|';
    if (LOC <= LIMIT) {
      EIGHT_BITS code = CONTROL_CODE(BUFFER[LOC]);
      ++LOC;
      return code;
    }
  }
}

namespace {
// A character of the comment, marked when it could pass for a formatting code.
void APP_COMMENT_CHAR(ASCII_CODE c) {
  if (IS_TYPOGRAPHY(c)) {
    for (const char* s = TYPOGRAPHY_OF(c).spelling; *s != '\0'; ++s) APP_GUARDED(static_cast<ASCII_CODE>(*s));
    return;
  }
  if (c > 127) APP_GUARDED(FMT_CYR_MARK);
  APP_GUARDED(c);
}

EIGHT_BITS CLOSE_COMMENT(EIGHT_BITS BAL) {
  APP_GUARDED(' ');
  while (BAL > 0) {
    APP_GUARDED('}');
    --BAL;
  }
  return 0;
}
}  // namespace

EIGHT_BITS COPY_COMMENT(EIGHT_BITS BAL) {
  for (;;) {
    if (LOC > LIMIT) {
      GET_LINE();
      if (INPUT_HAS_ENDED) {
        REPORT_ERROR("! Входной файл закончился посреди комментария");
        LOC = INPUT_FROZEN ? LIMIT + 1 : 1;
        return CLOSE_COMMENT(BAL);
      }
    }
    ASCII_CODE c = BUFFER[LOC++];
    if (c == '|') return BAL;
    APP_COMMENT_CHAR(c);
    if (c == '@') {
      ++LOC;
      if (BUFFER[LOC - 1] != '@') {
        REPORT_ERROR("! Недопустимое использование @ в комментариях");
        LOC -= 2;
        --TOK_PTR;
        return CLOSE_COMMENT(BAL);
      }
    } else if (c == '\\' && BUFFER[LOC] != '@') {
      APP_COMMENT_CHAR(BUFFER[LOC]);
      ++LOC;
    } else if (c == '{') {
      BAL = static_cast<EIGHT_BITS>(BAL + 1);
    } else if (c == '}') {
      BAL = static_cast<EIGHT_BITS>(BAL - 1);
      if (BAL == 0) return 0;
    }
  }
}
