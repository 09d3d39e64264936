// The output document at the byte level, written in large blocks.  A UTF-8
// document gets the UTF-8 form of each character here, where its bytes are
// written; everything before works in code page 866.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "driver/driver.h"
#include "encoding/encoding.h"

namespace {
int PAV_FD = -1;
char PAV_BLOCK[1 << 16];
int PAV_FILL = 0;

void PAV_DRAIN() {
  int done = 0;
  while (done < PAV_FILL) {
    ssize_t n = write(PAV_FD, PAV_BLOCK + done, static_cast<size_t>(PAV_FILL - done));
    if (n <= 0) break;
    done += static_cast<int>(n);
  }
  PAV_FILL = 0;
}
}  // namespace

bool PAV_OPEN(const FILE_NAME& name) {
  PAV_FILL = 0;
  // The document is a plain file.  Opening without waiting keeps a named
  // pipe nobody reads from stalling the run; whatever is not a regular file
  // is refused before anything is truncated.
  struct stat st;
  if (stat(name.TEXT, &st) == 0 && !S_ISREG(st.st_mode)) return false;
  PAV_FD = open(name.TEXT, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (PAV_FD < 0) return false;
  if (fstat(PAV_FD, &st) != 0 || !S_ISREG(st.st_mode) || ftruncate(PAV_FD, 0) != 0) {
    close(PAV_FD);
    PAV_FD = -1;
    return false;
  }
  int flags = fcntl(PAV_FD, F_GETFL);
  if (flags >= 0) fcntl(PAV_FD, F_SETFL, flags & ~O_NONBLOCK);
  return true;
}

void PAV_WRITE_BYTE(ASCII_CODE c) {
  if (PAV_FD < 0) return;
  if (PAV_FILL + 3 > static_cast<int>(sizeof PAV_BLOCK)) PAV_DRAIN();
  if (PAV_IN_UTF8 && c >= 0x80) {
    const encoding::Utf8Form& form = encoding::cp866_utf8_form(c);
    for (int k = 0; k < form.length; ++k) PAV_BLOCK[PAV_FILL++] = form.bytes[k];
    return;
  }
  PAV_BLOCK[PAV_FILL++] = static_cast<char>(c);
}

void PAV_WRITE(const char* bytes, int len) {
  for (int i = 0; i < len; ++i) PAV_WRITE_BYTE(static_cast<ASCII_CODE>(bytes[i]));
}

void PAV_WRITE_LINE(const ASCII_CODE* chars, int n, bool per_cent) {
  if (PAV_FD < 0) return;
  // Room for the line in its longest form, the "%" and the line end.
  if (PAV_FILL + 3 * n + 2 > static_cast<int>(sizeof PAV_BLOCK)) PAV_DRAIN();
  char* out = PAV_BLOCK + PAV_FILL;
  if (PAV_IN_UTF8) {
    char* o = out;
    for (int k = 0; k < n; ++k) {
      ASCII_CODE c = XCHR[chars[k]];
      if (c < 0x80) {
        *o++ = static_cast<char>(c);
      } else {
        const encoding::Utf8Form& form = encoding::cp866_utf8_form(c);
        for (int j = 0; j < form.length; ++j) *o++ = form.bytes[j];
      }
    }
    n = static_cast<int>(o - out);
  } else if (HAS_CONTROL_CHARACTER(chars, n)) {
    for (int k = 0; k < n; ++k) out[k] = static_cast<char>(XCHR[chars[k]]);
  } else {
    std::memcpy(out, chars, static_cast<size_t>(n));
  }
  PAV_FILL += n;
  if (per_cent) PAV_BLOCK[PAV_FILL++] = static_cast<char>(XCHR[static_cast<int>('%')]);
  PAV_BLOCK[PAV_FILL++] = '\n';
}

void PAV_CLOSE() {
  if (PAV_FD < 0) return;
  PAV_DRAIN();
  close(PAV_FD);
  PAV_FD = -1;
}
