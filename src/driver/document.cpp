// The output document at the byte level, written in large blocks.  A UTF-8
// document gets the UTF-8 form of each character here, where its bytes are
// written; everything before works in code page 866.
//
// The document is written to a temporary file beside it and renamed into
// place when the run ends, so that a run that fails leaves the previous
// document as it was.  Every write and the close are checked: a failure
// (no space, quota, file too large, an input/output error) ends the run
// with status 12 and removes the temporary file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "driver/driver.h"
#include "encoding/encoding.h"

namespace {
int PAV_FD = -1;
char PAV_BLOCK[1 << 16];
int PAV_FILL = 0;
char PAV_TEMP[PATH_MAX + 16];    // the temporary file being written
char PAV_TARGET[PATH_MAX + 1];   // where it goes when the run ends
FILE_NAME PAV_NAME;            // the document's name, for messages

// A write or the close failed: the reason in words, the temporary file
// gone, the run over.
[[noreturn]] void PAV_WRITE_FAILURE(int error) {
  if (PAV_FD >= 0) close(PAV_FD);
  PAV_FD = -1;
  if (PAV_TEMP[0] != '\0') unlink(PAV_TEMP);
  PAV_TEMP[0] = '\0';
  WRITE_FAILURE(PAV_NAME, error);
}

void PAV_DRAIN() {
  int done = 0;
  while (done < PAV_FILL) {
    ssize_t n = write(PAV_FD, PAV_BLOCK + done, static_cast<size_t>(PAV_FILL - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) PAV_WRITE_FAILURE(n < 0 ? errno : ENOSPC);
    done += static_cast<int>(n);
  }
  PAV_FILL = 0;
}

// The folder of a path, with its final slash ("" for the current folder).
int FOLDER_LENGTH(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? 0 : static_cast<int>(slash - path) + 1;
}
}  // namespace

bool PAV_OPEN(const FILE_NAME& name) {
  PAV_FILL = 0;
  PAV_NAME = name;
  // The document is a plain file.  A link is followed: the file it leads to
  // is replaced and the link stays.  Whatever is not a regular file, and a
  // document the user may not write, is refused before anything is touched.
  if (std::strlen(name.TEXT) >= PATH_MAX) return false;
  std::strcpy(PAV_TARGET, name.TEXT);
  mode_t mode;
  struct stat st;
  if (lstat(name.TEXT, &st) == 0) {
    if (S_ISLNK(st.st_mode) && realpath(name.TEXT, PAV_TARGET) == nullptr) return false;
    if (stat(PAV_TARGET, &st) != 0 || !S_ISREG(st.st_mode) || access(PAV_TARGET, W_OK) != 0)
      return false;
    mode = st.st_mode & 07777;  // an existing document keeps its permissions
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;  // what a newly created file would get
  }
  int folder = FOLDER_LENGTH(PAV_TARGET);
  std::memcpy(PAV_TEMP, PAV_TARGET, static_cast<size_t>(folder));
  std::strcpy(PAV_TEMP + folder, ".rivizi-XXXXXX");
  PAV_FD = mkostemp(PAV_TEMP, O_CLOEXEC);
  if (PAV_FD < 0) {
    PAV_TEMP[0] = '\0';
    // A folder the user may not write into, holding a document the user
    // may write: the document is written in place, as it always could be.
    if (errno != EACCES && errno != EPERM) return false;
    PAV_FD = open(PAV_TARGET, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (PAV_FD < 0) return false;
    if (fstat(PAV_FD, &st) != 0 || !S_ISREG(st.st_mode) || ftruncate(PAV_FD, 0) != 0) {
      close(PAV_FD);
      PAV_FD = -1;
      return false;
    }
    fcntl(PAV_FD, F_SETFL, fcntl(PAV_FD, F_GETFL) & ~O_NONBLOCK);
    return true;
  }
  if (fchmod(PAV_FD, mode) != 0) {
    // Not fatal: the document is still written, with the folder's rules.
  }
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
  int fd = PAV_FD;
  if (close(fd) != 0 && errno != EINTR) PAV_WRITE_FAILURE(errno);
  PAV_FD = -1;
  if (PAV_TEMP[0] != '\0' && rename(PAV_TEMP, PAV_TARGET) != 0) PAV_WRITE_FAILURE(errno);
  PAV_TEMP[0] = '\0';
}

void PAV_ABANDON() {
  if (PAV_FD >= 0) close(PAV_FD);
  PAV_FD = -1;
  if (PAV_TEMP[0] != '\0') unlink(PAV_TEMP);
  PAV_TEMP[0] = '\0';
}
