// Driver and console: shared types and capacities, the file dialogue, the
// character tables, the console channel, diagnostics and the one exit path.
#pragma once

#include <cstdint>
#include <string>

#include "encoding/encoding.h"

// ---------------------------------------------------------------- types
using ASCII_CODE = uint8_t;
using EIGHT_BITS = uint8_t;
using SIXTEEN_BITS = uint16_t;
using NAME_POINTER = uint16_t;
using XREF_NUMBER = uint16_t;
using TEXT_POINTER = uint16_t;

// ---------------------------------------------------------------- capacities
constexpr int MAX_BYTES = 45000;     // name characters in each bank
constexpr int MAX_NAMES = 5000;      // name table entries
constexpr int MAX_MODULES = 2000;    // module numbers
constexpr int HASH_SIZE = 353;       // hash chains
constexpr int BUF_SIZE = 150;        // an input line keeps at most 149 chars
constexpr int LONGEST_NAME = 400;    // module name characters
constexpr int LONG_BUF_SIZE = 550;   // last index of the line buffer
constexpr int LINE_LENGTH = 80;      // output line length
constexpr int MAX_REFS = 30000;      // cross-reference entries
constexpr int MAX_TOKS = 30000;      // tokens
constexpr int MAX_TEXTS = 2000;      // texts
constexpr int MAX_SCRAPS = 1000;     // scraps
constexpr int STACK_SIZE = 200;      // output stack levels

// Room after the formal end of a table for the few slots the algorithms are
// allowed to touch past their capacity checks.
constexpr int SPARE = 8;

// ---------------------------------------------------------------- history
constexpr int HIST_CLEAN = 0;
constexpr int HIST_WARNING = 1;
constexpr int HIST_ERROR = 2;
constexpr int HIST_FATAL = 3;
constexpr int HIST_NO_NAME = 10;
constexpr int HIST_NO_FILE = 11;
constexpr int HIST_IO_FAILURE = 12;  // a file could not be opened or created

extern int HISTORY;

// ---------------------------------------------------------------- files
constexpr int MAX_FILE_NAME = 255;

struct FILE_NAME {
  int LEN;
  char TEXT[MAX_FILE_NAME + 1];  // always NUL-terminated after LEN bytes
};

extern FILE_NAME TQEV_FILE;
extern FILE_NAME TCHANGE_FILE;
extern FILE_NAME TPAV_FILE;
extern bool FCHANGE_FILE;
extern bool PHASE_THREE;

// ---------------------------------------------------------------- encodings
// Inside, the program works in code page 866.  Each input file is read in
// its encoding (866, UTF-8, 1251 or KOI8-R), decided once at start-up from
// its bytes unless an option forces it, and turned into 866 as it is read;
// the document is written in the source's encoding; the console speaks
// UTF-8 or code page 866 as the locale says.
constexpr int ENC_GUESS = -1;  // the forcing options: this, or an encoding::Encoding
extern int FORCED_QEV_ENCODING;
extern int FORCED_CHANGE_ENCODING;
extern encoding::Encoding QEV_ENCODING;
extern encoding::Encoding CHANGE_ENCODING;
extern encoding::Encoding PAV_ENCODING;
extern bool CONSOLE_IN_UTF8;

// ---------------------------------------------------------------- characters
extern ASCII_CODE XORD[256];
extern ASCII_CODE XCHR[256];

void INIT_CHARACTER_TABLES();
// True when some byte of s[0..n-1] is one the tables do not leave alone (a
// control character); false means XORD and XCHR are the identity on s.
inline bool HAS_CONTROL_CHARACTER(const unsigned char* s, int n) {
  unsigned char any = 0;  // a byte accumulator lets the loop vectorise
  for (int k = 0; k < n; ++k) any |= static_cast<unsigned char>((s[k] < 32) | (s[k] == 127));
  return any != 0;
}
// Russian typography read from a file that is not in code page 866 («» „“
// — – … and the no-break space, in the order of encoding::typography)
// stands in BUFFER as a code of its own: values 1..8, which the character
// tables never give a byte of a file, so that every character still takes
// one place.  Documentation, comments and module names spell them as the
// document does (encoding::typography(k).spelling); in Pascal text they
// are errors, but for the no-break space, which code page 866 has.
constexpr ASCII_CODE TYPOGRAPHY_FIRST = 1;
constexpr ASCII_CODE TYPOGRAPHY_CODE(int index) { return static_cast<ASCII_CODE>(TYPOGRAPHY_FIRST + index); }
constexpr bool IS_TYPOGRAPHY(int c) { return c >= TYPOGRAPHY_FIRST && c < TYPOGRAPHY_FIRST + encoding::kTypographyCount; }
inline const encoding::Typography& TYPOGRAPHY_OF(int c) { return encoding::typography(c - TYPOGRAPHY_FIRST); }
// A character for a message: «€» U+20AC (only the code for a control
// character, or on a console in code page 866, which lacks the guillemets).
std::string CHARACTER_TEXT(char32_t c);
// A byte for a message: 0x8E.
std::string BYTE_TEXT(uint8_t b);
void TRANSWIN(FILE_NAME& T);
FILE_NAME TRANSDOS(const FILE_NAME& T);

// ---------------------------------------------------------------- console
// Everything the program says goes to standard output, in the console's
// encoding: texts written in the sources as UTF-8, characters of the
// program's own code page 866 (input lines, names), and file names, which
// are shown as the file system has them (in code page 866 mode converted
// from the file system's 1251 to 866).
void CONSOLE_TEXT(const char* utf8);   // a message written in the sources
void CONSOLE_BYTE(ASCII_CODE c);       // a character of code page 866
void CONSOLE_BUFFER_CHAR(ASCII_CODE c); // a character of BUFFER (typography as read)
void CONSOLE_FILE_NAME(const FILE_NAME& name);
void CONSOLE_NUMBER(long n);
// A number, a blank and the noun it counts ("45 имён"), in the console's
// wording (see below).
void CONSOLE_COUNT(long n, int noun);
void CONSOLE_NEWLINE();                // "end the current console line"
void CONSOLE_FLUSH();

// ---------------------------------------------------------------- wording
// The classic code page 866 console says the classic texts byte for byte,
// typos and "1 текстов" included; a UTF-8 console says them in correct
// Russian: CONSOLE_TEXT looks every text up in the table of corrections, and
// counted nouns agree with their numbers.
enum {
  NOUN_NAMES,
  NOUN_XREFS,
  NOUN_BYTES,
  NOUN_SCRAPS,
  NOUN_TEXTS,
  NOUN_TOKENS,
  NOUN_LEVELS,
  NOUN_UNMATCHED_LINES,  // "... предыдущих строк не соответствуют ..."
  NOUN_MODULES,          // rivizi-pas's statistics, which have no classic
  NOUN_MACROS,           // form: they agree on every console
  NOUN_PROGRAM_LINES,
  NOUN_COUNT
};
// Which form of a noun a number takes: 1 имя, 2 имени, 5 имён.
enum { PLURAL_ONE, PLURAL_FEW, PLURAL_MANY };
int PLURAL_FORM(long n);
// The words after the number n: the classic form, or the form that agrees.
const char* COUNTED_NOUN(long n, int noun, bool corrected);
// The corrected text of a classic one; the text itself when it has none.
const char* CORRECTED_TEXT(const char* classic);

// ---------------------------------------------------------------- document
// The output document at the byte level; only the output buffer writes it.
void PAV_WRITE(const char* bytes, int len);
void PAV_WRITE_BYTE(ASCII_CODE c);
// One document line: the characters through XCHR, a "%" when asked, the end.
void PAV_WRITE_LINE(const ASCII_CODE* chars, int n, bool per_cent);
// Starts the document (false when it cannot be created).  PAV_CLOSE puts it
// in place under its name; PAV_ABANDON drops it, leaving whatever was there.
bool PAV_OPEN(const FILE_NAME& name);
void PAV_CLOSE();
void PAV_ABANDON();
// The document is written in place (its old bytes go with the first new ones).
bool PAV_IN_PLACE();
// A document written while the run may still fail or tell more: a write
// failure is held back (the rest of the writing goes nowhere) until
// PAV_REPORT_HELD_FAILURE, which reports it then, the run over.
void PAV_HOLD_FAILURES();
void PAV_REPORT_HELD_FAILURE();

// ---------------------------------------------------------------- diagnostics
void ERROR();
void REPORT_ERROR(const char* message);
[[noreturn]] void CAPACITY_EXCEEDED(const char* word);
[[noreturn]] void JUMP_OUT();
// A file that cannot be opened or created: message, status 12, no statistics.
[[noreturn]] void FILE_FAILURE(const FILE_NAME& name);
// An input file that exists but cannot be read (problem as
// platform::input_file_problem gives it): message with the reason, status
// 12, no statistics.
[[noreturn]] void READ_FAILURE(const FILE_NAME& name, int problem);
// The document could not be written (error is the system's errno): message
// with the reason, status 12, no statistics.
[[noreturn]] void WRITE_FAILURE(const FILE_NAME& name, int error);
// An input file read differently by the two passes: message, status 12.
[[noreturn]] void INPUT_CHANGED_FAILURE(const FILE_NAME& name);
// The console could not be written: the run ends with this status unless it
// has a worse one of its own (10 and up).
constexpr int HIST_CONSOLE_FAILURE = 13;
extern bool CONSOLE_FAILED;
// Raise HISTORY to a warning if nothing worse has happened.
void MARK_WARNING();

// ---------------------------------------------------------------- driver
// What differs between the programs that share the start-up and the exit:
// the extension of the output's name, what the output begins with, the
// version line of the banner and the statistics shown at the end of a run.
struct PROGRAM_KIND {
  const char* OUTPUT_EXTENSION;  // three lower-case letters
  const char* OUTPUT_START;      // written as soon as the output is opened
  const char* (*VERSION_LINE)();
  void (*STATISTICS)();
  // The output is put in place only when the run ends without a fatal
  // error: a program cut short would replace a whole one.
  bool WHOLE_OUTPUT_ONLY = false;
};
extern const PROGRAM_KIND RIVIZI_PROGRAM;
extern const PROGRAM_KIND* PROGRAM;  // the program that runs; rivizi at first
void RIVIZI_STATISTICS();
// The program's name and version and the localisation line.
void PRINT_BANNER();
// Start-up with the given command-line arguments (without the program
// name): the names, the dialogue, the encodings, the output opened.
void INITIALIZE(int argc, const char* const* argv);
// The part of INITIALIZE before the document: the input names and their
// encodings (for a run that writes no document).
void INITIALIZE_INPUTS(int argc, const char* const* argv);
[[noreturn]] void RUN_RIVIZI(int argc, const char* const* argv);
// The three phases after start-up, to the exit.
[[noreturn]] void RUN_PHASES();
// Resets every table to its start-up state (also used by tests).
void INIT_TABLES();
