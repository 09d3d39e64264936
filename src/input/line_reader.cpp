// The line reader: one physical line at a time from the source or the change
// file into BUFFER, translated, without trailing blanks, cut when too long,
// with "@s" lines dropped and the assembler prefix added.  The characters
// of a file in UTF-8, 1251 or KOI8-R are turned into code page 866 here, so
// that everything after the reader counts, compares and sorts characters;
// a character the code page lacks stands as "?" and is reported, Russian
// typography stands as a code of its own (TYPOGRAPHY_CODE).
#include <cstring>
#include <initializer_list>

#include "driver/driver.h"
#include "encoding/encoding.h"
#include "input/input.h"
#include "phases/phases.h"
#include "platform/platform.h"
#include "scanner/scanner.h"

ASCII_CODE BUFFER[LONG_BUF_SIZE + 1 + SPARE];
int LIMIT = 0;
int LOC = 0;
INPUT_FILE QEV_FILE = {-1, true, 0, 0, encoding::Encoding::cp866, {}, {}, {}, {}, 0};
INPUT_FILE CHANGE_FILE = {-1, true, 0, 0, encoding::Encoding::cp866, {}, {}, {}, {}, 0};
uint64_t FIRST_PASS_SUM[2] = {0, 0};
bool QUIET_READING = false;

namespace {
constexpr uint64_t SUM_K = 0x9E3779B97F4A7C15ull;

void MIX_WORDS(TEXT_SUM& s, const unsigned char* p) {
  for (int j = 0; j < 4; ++j) {
    uint64_t w;
    std::memcpy(&w, p + 8 * j, 8);
    s.LANE[j] = (s.LANE[j] ^ w) * SUM_K;
    s.LANE[j] ^= s.LANE[j] >> 29;
  }
}
}  // namespace

void START_SUM(TEXT_SUM& s) {
  for (int j = 0; j < 4; ++j) s.LANE[j] = static_cast<uint64_t>(j);
  s.LENGTH = 0;
}

void ADD_TO_SUM(TEXT_SUM& s, const unsigned char* p, size_t n) {
  size_t waiting = s.LENGTH % 32;
  s.LENGTH += n;
  if (waiting > 0) {
    const size_t take = n < 32 - waiting ? n : 32 - waiting;
    std::memcpy(s.TAIL + waiting, p, take);
    p += take;
    n -= take;
    if (waiting + take < 32) return;
    MIX_WORDS(s, s.TAIL);
  }
  for (; n >= 32; p += 32, n -= 32) MIX_WORDS(s, p);
  std::memcpy(s.TAIL, p, n);
}

uint64_t SUM_VALUE(const TEXT_SUM& s) {
  uint64_t h = s.LANE[0] ^ (s.LANE[1] * 3) ^ (s.LANE[2] * 5) ^ (s.LANE[3] * 7);
  for (size_t k = 0; k < s.LENGTH % 32; ++k) h = (h ^ s.TAIL[k]) * 0x100000001B3ull;
  return (h ^ s.LENGTH) * 0xBF58476D1CE4E5B9ull;
}

namespace {

constexpr unsigned char CTRL_Z = 26;

// Refills the block; false at the end of the file.  A read error ends the
// file like its end would.
bool FILL_BLOCK(INPUT_FILE& f) {
  if (f.FD < 0) return false;
  f.POS = f.FILL = 0;
  if (f.ENCODING == encoding::Encoding::cp866) {
    long n = platform::read_some(f.FD, f.BLOCK, sizeof f.BLOCK);
    if (n <= 0) return false;
    ADD_TO_SUM(f.SUM, f.BLOCK, static_cast<size_t>(n));
    f.FILL = static_cast<int>(n);
    return true;
  }
  for (;;) {
    long n = platform::read_some(f.FD, f.RAW, sizeof f.RAW);
    f.NEXT_FAULT = 0;
    // What is summed is the text as converted: what the passes read.
    if (n <= 0) {
      // A character the file ends inside of is given back as faults.
      f.FILL = static_cast<int>(f.DECODER.finish(f.BLOCK));
      ADD_TO_SUM(f.SUM, f.BLOCK, static_cast<size_t>(f.FILL));
      return f.FILL > 0;
    }
    f.FILL = static_cast<int>(f.DECODER.convert(f.RAW, static_cast<size_t>(n), f.BLOCK));
    ADD_TO_SUM(f.SUM, f.BLOCK, static_cast<size_t>(f.FILL));
    if (f.FILL > 0) return true;
    // Only the beginning of a character came: read on.
  }
}

// The next byte of the file, or -1 at its end.  A Ctrl-Z ends the file.
inline int NEXT_BYTE(INPUT_FILE& f) {
  if (f.POS == f.FILL && !FILL_BLOCK(f)) {
    f.AT_END = true;
    return -1;
  }
  int c = f.BLOCK[f.POS++];
  if (c == CTRL_Z) {
    f.AT_END = true;
    f.POS = f.FILL = 0;
    if (f.FD >= 0) {
      platform::close_file(f.FD);
      f.FD = -1;
    }
    return -1;
  }
  return c;
}

// Is there a further line?  Looks ahead without consuming.
bool AT_EOF(INPUT_FILE& f) {
  if (f.AT_END) return true;
  if (f.POS == f.FILL && !FILL_BLOCK(f)) {
    f.AT_END = true;
    return true;
  }
  if (f.BLOCK[f.POS] == CTRL_Z) {
    NEXT_BYTE(f);
    return true;
  }
  return false;
}

}  // namespace

bool OPEN_INPUT_FILE(INPUT_FILE& f, const FILE_NAME& name, encoding::Encoding e) {
  if (f.FD >= 0) platform::close_file(f.FD);
  f.FD = platform::open_for_reading(name.TEXT);
  f.AT_END = false;
  f.POS = f.FILL = 0;
  f.ENCODING = e;
  START_SUM(f.SUM);
  f.DECODER.reset(e);
  f.NEXT_FAULT = 0;
  if (f.FD < 0) {
    f.AT_END = true;
    return false;
  }
  if (e == encoding::Encoding::utf8) {
    // The byte-order mark is looked for in the first bytes before they are
    // converted: a short first read cannot split it, since a file begins
    // with it whole or not at all.
    size_t got = 0;
    while (got < 3) {
      long n = platform::read_some(f.FD, f.RAW + got, sizeof f.RAW - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    const size_t mark = got >= 3 && f.RAW[0] == 0xEF && f.RAW[1] == 0xBB && f.RAW[2] == 0xBF ? 3 : 0;
    f.FILL = static_cast<int>(f.DECODER.convert(f.RAW + mark, got - mark, f.BLOCK));
    ADD_TO_SUM(f.SUM, f.BLOCK, static_cast<size_t>(f.FILL));
    f.NEXT_FAULT = 0;
  }
  return true;
}

void OPEN_INPUT() {
  if (!OPEN_INPUT_FILE(QEV_FILE, TQEV_FILE, QEV_ENCODING)) FILE_FAILURE(TQEV_FILE);
  if (FCHANGE_FILE) {
    if (!OPEN_INPUT_FILE(CHANGE_FILE, TCHANGE_FILE, CHANGE_ENCODING)) FILE_FAILURE(TCHANGE_FILE);
  } else {
    // No change file: an input that is empty at once.
    if (CHANGE_FILE.FD >= 0) platform::close_file(CHANGE_FILE.FD);
    CHANGE_FILE.FD = -1;
    CHANGE_FILE.AT_END = true;
    CHANGE_FILE.POS = CHANGE_FILE.FILL = 0;
    START_SUM(CHANGE_FILE.SUM);
  }
}

void NOTE_FIRST_PASS() {
  FIRST_PASS_SUM[0] = SUM_VALUE(QEV_FILE.SUM);
  FIRST_PASS_SUM[1] = SUM_VALUE(CHANGE_FILE.SUM);
}

void CHECK_INPUT_UNCHANGED() {
  if (SUM_VALUE(QEV_FILE.SUM) != FIRST_PASS_SUM[0]) INPUT_CHANGED_FAILURE(TQEV_FILE);
  if (FCHANGE_FILE && SUM_VALUE(CHANGE_FILE.SUM) != FIRST_PASS_SUM[1]) INPUT_CHANGED_FAILURE(TCHANGE_FILE);
}

void CLOSE_INPUT_FILES() {
  for (INPUT_FILE* f : {&QEV_FILE, &CHANGE_FILE}) {
    if (f->FD >= 0) platform::close_file(f->FD);
    f->FD = -1;
    f->AT_END = true;
  }
}

namespace {

// The rest of an over-long line is read and discarded, up to its line end.
void DISCARD_REST_OF_LINE(INPUT_FILE& f) {
  for (;;) {
    int d = NEXT_BYTE(f);
    if (d < 0 || d == '\n') return;
  }
}

// Characters of a line that could not be taken as they are: where their
// "?" stands in BUFFER and why, reported once the line is complete; and
// the Russian typography, put in place then.
int FAULT_POS[BUF_SIZE + 1];
encoding::FaultKind FAULT_KIND[BUF_SIZE + 1];
char32_t FAULT_CHARACTER[BUF_SIZE + 1];
int FAULT_COUNT = 0;

// The faults of the converted block among the bytes from FROM to TO, which
// go to BUFFER from LIMIT on.  Those before FROM were passed over with the
// rest of an over-long line.
void TAKE_FAULTS(INPUT_FILE& f, int FROM, int TO) {
  const encoding::Fault* faults = f.DECODER.faults();
  const size_t count = f.DECODER.fault_count();
  while (f.NEXT_FAULT < count && faults[f.NEXT_FAULT].position < static_cast<uint32_t>(FROM)) ++f.NEXT_FAULT;
  for (; f.NEXT_FAULT < count && faults[f.NEXT_FAULT].position < static_cast<uint32_t>(TO); ++f.NEXT_FAULT) {
    FAULT_POS[FAULT_COUNT] = LIMIT + static_cast<int>(faults[f.NEXT_FAULT].position) - FROM;
    FAULT_KIND[FAULT_COUNT] = faults[f.NEXT_FAULT].kind;
    FAULT_CHARACTER[FAULT_COUNT] = faults[f.NEXT_FAULT].character;
    ++FAULT_COUNT;
  }
}

// Takes the characters of a line from the blocks into BUFFER, up to its
// line end, a carriage return or a Ctrl-Z (left unread), the end of the
// file, or until BUFFER holds BUF_SIZE characters: a tight loop for what
// the careful way in INPUT_LN need not see.
void READ_CHARACTERS(INPUT_FILE& f) {
  for (;;) {
    if (f.POS == f.FILL && !FILL_BLOCK(f)) return;
    const unsigned char* p = f.BLOCK + f.POS;
    const unsigned char* const block_end = f.BLOCK + f.FILL;
    const unsigned char* e = block_end;
    const int room = BUF_SIZE - LIMIT;
    if (e - p > room) e = p + room;
    for (int special : {int{'\n'}, int{'\r'}, 26}) {
      const void* hit = std::memchr(p, special, static_cast<size_t>(e - p));
      if (hit != nullptr) e = static_cast<const unsigned char*>(hit);
    }
    const int n = static_cast<int>(e - p);
    ASCII_CODE* out = BUFFER + LIMIT;
    if (HAS_CONTROL_CHARACTER(p, n)) {
      for (int k = 0; k < n; ++k) out[k] = XORD[p[k]];
    } else {
      std::memcpy(out, p, static_cast<size_t>(n));
    }
    if (f.NEXT_FAULT < f.DECODER.fault_count()) TAKE_FAULTS(f, f.POS, f.POS + n);
    LIMIT += n;
    f.POS += n;
    if (e != block_end || LIMIT == BUF_SIZE) return;
  }
}

// Puts the typography of the line just read in place, and reports its
// characters that stand as "?".
void REPORT_FAULTS() {
  ASCII_CODE after = BUFFER[LIMIT];
  BUFFER[LIMIT] = ' ';
  for (int k = 0; k < FAULT_COUNT; ++k) {
    if (FAULT_POS[k] >= LIMIT) break;  // cut off with an over-long line
    if (FAULT_KIND[k] == encoding::FaultKind::typography)
      BUFFER[FAULT_POS[k]] = TYPOGRAPHY_CODE(encoding::typography_index(FAULT_CHARACTER[k]));
  }
  for (int k = 0; k < FAULT_COUNT; ++k) {
    if (FAULT_POS[k] >= LIMIT) break;
    LOC = FAULT_POS[k] + 1;
    if (FAULT_KIND[k] == encoding::FaultKind::not_in_cp866)
      REPORT_ERROR(("! Символа нет в кодовой странице 866: " + CHARACTER_TEXT(FAULT_CHARACTER[k])).c_str());
    else if (FAULT_KIND[k] == encoding::FaultKind::not_utf8)
      REPORT_ERROR(("! Неверный байт UTF-8 " + BYTE_TEXT(static_cast<uint8_t>(FAULT_CHARACTER[k]))).c_str());
  }
  BUFFER[LIMIT] = after;
  FAULT_COUNT = 0;
}

}  // namespace

bool INPUT_LN(INPUT_FILE& f) {
  for (;;) {
    LIMIT = 0;
    if (AT_EOF(f)) return false;
    int first = 0;  // the "@/" prefix never counts as text of the line
    if (ASM_ALL) {
      BUFFER[0] = '@';
      BUFFER[1] = '/';
      LIMIT = 2;
      first = 2;
    }
    bool too_long = false;
    FAULT_COUNT = 0;
    for (;;) {
      READ_CHARACTERS(f);
      if (LIMIT == BUF_SIZE) {
        too_long = true;
        break;
      }
      int c = NEXT_BYTE(f);
      if (c < 0 || c == '\n') break;
      // A CR directly before the LF belongs to the line end; a CR alone
      // is a character of the line.
      if (c == '\r' && (f.POS < f.FILL || FILL_BLOCK(f)) && f.BLOCK[f.POS] == '\n') {
        ++f.POS;
        break;
      }
      BUFFER[LIMIT++] = XORD[c];
    }
    // Trailing blanks are dropped: the line ends after its last non-blank
    // character, counted among the 150 stored when it was too long.
    bool last_kept = false;
    if (too_long) {
      // Over-long line: the rest is discarded, 149 characters remain.
      DISCARD_REST_OF_LINE(f);
      --LIMIT;
      last_kept = BUFFER[LIMIT] != ' ';
      if (!QUIET_READING) {
        CONSOLE_NEWLINE();
        CONSOLE_TEXT("! Строка входного файла слишком длиная");
        LOC = 0;
        ERROR();
      }
    }
    int FINAL_LIMIT = LIMIT;
    if (!last_kept)
      while (FINAL_LIMIT > first && BUFFER[FINAL_LIMIT - 1] == ' ') --FINAL_LIMIT;
    if (FINAL_LIMIT == first) FINAL_LIMIT = 0;
    LIMIT = FINAL_LIMIT;
    if (FAULT_COUNT > 0) REPORT_FAULTS();
    if (FINAL_LIMIT < 2) return true;
    if (BUFFER[0] == '@' && (BUFFER[1] == 's' || BUFFER[1] == 'S')) continue;
    if (FINAL_LIMIT < 4) return true;
    if (BUFFER[2] == '@' && (BUFFER[3] == 's' || BUFFER[3] == 'S')) continue;
    return true;
  }
}
