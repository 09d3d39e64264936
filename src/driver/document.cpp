// The output document at the byte level, written in large blocks.  A UTF-8
// document gets the UTF-8 form of each character here, where its bytes are
// written, a document in 1251 or KOI8-R its byte in that code page;
// everything before works in code page 866.
//
// The document goes through the programs' one output path
// (platform/output_file.h): a temporary file beside it, renamed into place
// when the run ends, so that a run that fails leaves the previous document
// as it was.  Every write and the close are checked: a failure (no space,
// quota, file too large, an input/output error) ends the run with status 12
// and removes the temporary file.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "encoding/encoding.h"
#include "platform/output_file.h"

namespace {
platform::OutputFile PAV_FILE;
bool PAV_OPENED = false;  // PAV_FILE is being written
char PAV_BLOCK[1 << 16];
int PAV_FILL = 0;
FILE_NAME PAV_NAME;       // the document's name, for messages
bool PAV_HOLDING = false;  // a write failure waits for PAV_REPORT_HELD_FAILURE
bool PAV_HELD = false;     // and one has happened
// Each character's document bytes in a UTF-8 document, in the order they
// are stored, with their count in the top byte (the fourth in memory).
static_assert(std::endian::native == std::endian::little, "the words hold their bytes in memory order");
uint32_t PAV_UTF8_WORD[256];
// Each character's byte in a document in 1251 or KOI8-R: "?" for one the
// code page lacks (a box-drawing character from a change file in 866).
char PAV_PAGE_BYTE[256];

void MAKE_PAGE_BYTES() {
  for (int c = 0; c < 256; ++c) {
    const int b = encoding::unicode_to_single_byte(PAV_ENCODING, encoding::cp866_to_unicode(XCHR[c]));
    PAV_PAGE_BYTE[c] = static_cast<char>(b >= 0 ? b : '?');
  }
}

bool PAV_IN_PAGE() { return PAV_ENCODING == encoding::Encoding::cp1251 || PAV_ENCODING == encoding::Encoding::koi8r; }

void MAKE_UTF8_WORDS() {
  for (int c = 0; c < 256; ++c) {
    const encoding::Utf8Form& form = encoding::cp866_utf8_form(XCHR[c]);
    const unsigned char bytes[4] = {static_cast<unsigned char>(form.bytes[0]), static_cast<unsigned char>(form.bytes[1]),
                                    static_cast<unsigned char>(form.bytes[2]), form.length};
    std::memcpy(&PAV_UTF8_WORD[c], bytes, 4);
  }
}

// Anything but ASCII without control characters?  (Then a line is copied
// as it is, in either encoding.)
bool HAS_HIGH_OR_CONTROL(const ASCII_CODE* s, int n) {
  unsigned char any = 0;  // a byte accumulator lets the loop vectorise
  for (int k = 0; k < n; ++k)
    any |= static_cast<unsigned char>((s[k] < 32) | (s[k] >= 127));
  return any != 0;
}

// A write or the close failed (the output path has removed the temporary
// file): the reason in words, the run over.
[[noreturn]] void PAV_WRITE_FAILURE() {
  PAV_OPENED = false;
  WRITE_FAILURE(PAV_NAME, PAV_FILE.error());
}

void PAV_DRAIN() {
  if (!PAV_FILE.write(PAV_BLOCK, static_cast<size_t>(PAV_FILL))) {
    if (!PAV_HOLDING) PAV_WRITE_FAILURE();
    PAV_OPENED = false;
    PAV_HELD = true;
  }
  PAV_FILL = 0;
}

}  // namespace

bool PAV_OPEN(const FILE_NAME& name) {
  PAV_FILL = 0;
  PAV_HOLDING = PAV_HELD = false;
  MAKE_UTF8_WORDS();
  MAKE_PAGE_BYTES();
  PAV_NAME = name;
  // The document is a plain file; a link to one is followed, and whatever
  // is not a regular file, a document the user may not write and one of
  // the input files under any name are refused before anything is touched.
  std::vector<std::string> inputs{TQEV_FILE.TEXT};
  if (FCHANGE_FILE) inputs.emplace_back(TCHANGE_FILE.TEXT);
  PAV_OPENED = PAV_FILE.open(name.TEXT, inputs);
  return PAV_OPENED;
}

void PAV_WRITE_BYTE(ASCII_CODE c) {
  if (!PAV_OPENED) return;
  if (PAV_FILL + 3 > static_cast<int>(sizeof PAV_BLOCK)) PAV_DRAIN();
  if (PAV_ENCODING == encoding::Encoding::utf8 && c >= 0x80) {
    const encoding::Utf8Form& form = encoding::cp866_utf8_form(c);
    for (int k = 0; k < form.length; ++k) PAV_BLOCK[PAV_FILL++] = form.bytes[k];
    return;
  }
  if (c >= 0x80 && PAV_IN_PAGE()) {
    PAV_BLOCK[PAV_FILL++] = PAV_PAGE_BYTE[c];
    return;
  }
  PAV_BLOCK[PAV_FILL++] = static_cast<char>(c);
}

void PAV_WRITE(const char* bytes, int len) {
  if (!PAV_OPENED) return;
  const bool utf8 = PAV_ENCODING == encoding::Encoding::utf8;
  int i = 0;
  while (i < len) {
    // As many characters as the block has room for in their longest form
    // (four bytes are stored for each), the room checked once for them all.
    const int room = (static_cast<int>(sizeof PAV_BLOCK) - PAV_FILL) / 4;
    if (room == 0) {
      PAV_DRAIN();
      continue;
    }
    for (const int stop = std::min(len, i + room); i < stop; ++i) {
      const auto c = static_cast<ASCII_CODE>(bytes[i]);
      if (c < 0x80) {
        PAV_BLOCK[PAV_FILL++] = static_cast<char>(c);
      } else if (utf8) {
        // Four bytes are always stored; the length says how many count.
        const uint32_t word = PAV_UTF8_WORD[c];
        std::memcpy(PAV_BLOCK + PAV_FILL, &word, 4);
        PAV_FILL += static_cast<int>(word >> 24);
      } else {
        PAV_WRITE_BYTE(c);
      }
    }
  }
}

void PAV_WRITE_LINE(const ASCII_CODE* chars, int n, bool per_cent) {
  if (!PAV_OPENED) return;
  // Room for the line in its longest form, the "%" and the line end.
  if (PAV_FILL + 3 * n + 2 > static_cast<int>(sizeof PAV_BLOCK)) PAV_DRAIN();
  char* out = PAV_BLOCK + PAV_FILL;
  if (PAV_IN_PAGE()) {
    for (int k = 0; k < n; ++k) out[k] = PAV_PAGE_BYTE[chars[k]];
  } else if (PAV_ENCODING == encoding::Encoding::utf8 && HAS_HIGH_OR_CONTROL(chars, n)) {
    // Runs of printable characters and Russian letters (which XCHR leaves
    // as they are) many at a time, anything else a word of the table.
    char* o = out;
    const ASCII_CODE* p = chars;
    const ASCII_CODE* const end = chars + n;
    while (p < end) {
      size_t written = 0;
      p += encoding::spread_cp866_run(p, end, o, &written);
      o += written;
      for (const ASCII_CODE* stop = end - p > 16 ? p + 16 : end; p < stop; ++p) {
        // Four bytes are always stored; the length says how many count.
        const uint32_t word = PAV_UTF8_WORD[*p];
        std::memcpy(o, &word, 4);
        o += word >> 24;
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
  if (!PAV_OPENED) return;
  PAV_DRAIN();
  if (!PAV_FILE.commit()) PAV_WRITE_FAILURE();
  PAV_OPENED = false;
}

bool PAV_IN_PLACE() { return PAV_OPENED && PAV_FILE.in_place(); }

void PAV_HOLD_FAILURES() { PAV_HOLDING = true; }

void PAV_REPORT_HELD_FAILURE() {
  PAV_HOLDING = false;
  if (PAV_HELD) PAV_WRITE_FAILURE();
}

void PAV_ABANDON() {
  PAV_FILE.abandon();
  PAV_OPENED = false;
}
