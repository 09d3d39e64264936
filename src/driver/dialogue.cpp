// Start-up: the file dialogue with its extension rules and existence tests,
// the creation of the document, and the initial state of every table.
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/command_line.h"
#include "driver/driver.h"
#include "encoding/encoding.h"
#include "input/input.h"
#include "names/names.h"
#include "output/output.h"
#include "phases/phases.h"
#include "platform/platform.h"
#include "scanner/scanner.h"
#include "translate/translate.h"

FILE_NAME TQEV_FILE;
FILE_NAME TCHANGE_FILE;
FILE_NAME TPAV_FILE;
bool FCHANGE_FILE = false;
bool PHASE_THREE = false;
int FORCED_QEV_ENCODING = ENC_GUESS;
int FORCED_CHANGE_ENCODING = ENC_GUESS;
encoding::Encoding QEV_ENCODING = encoding::Encoding::cp866;
encoding::Encoding CHANGE_ENCODING = encoding::Encoding::cp866;
encoding::Encoding PAV_ENCODING = encoding::Encoding::cp866;
const PROGRAM_KIND RIVIZI_PROGRAM = {"pav", "\\input rqevma", cli::version_line, RIVIZI_STATISTICS};
const PROGRAM_KIND* PROGRAM = &RIVIZI_PROGRAM;

namespace {

void SET_NAME(FILE_NAME& n, const char* s, int len) {
  if (len > MAX_FILE_NAME) len = MAX_FILE_NAME;
  std::memcpy(n.TEXT, s, static_cast<size_t>(len));
  n.LEN = len;
  n.TEXT[len] = '\0';
}

void APPEND_NAME(FILE_NAME& n, const char* ext) {
  for (const char* p = ext; *p != '\0' && n.LEN < MAX_FILE_NAME; ++p) n.TEXT[n.LEN++] = *p;
  n.TEXT[n.LEN] = '\0';
}

// One line of standard input: the answer to a prompt.
void READ_ANSWER(FILE_NAME& n) {
  CONSOLE_FLUSH();
  n.LEN = 0;
  for (;;) {
    char c;
    long got = platform::read_some(platform::kStandardInput, &c, 1);
    if (got <= 0 || c == '\n') break;
    if (n.LEN < MAX_FILE_NAME) n.TEXT[n.LEN++] = c;
  }
  if (n.LEN > 0 && n.TEXT[n.LEN - 1] == '\r') --n.LEN;
  n.TEXT[n.LEN] = '\0';
}

char LOWER(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// A name longer than four characters ending in "." and the three letters.
bool HAS_EXTENSION(const FILE_NAME& n, const char* letters) {
  if (n.LEN <= 4) return false;
  const char* e = n.TEXT + n.LEN - 4;
  return e[0] == '.' && LOWER(e[1]) == letters[0] && LOWER(e[2]) == letters[1] &&
         LOWER(e[3]) == letters[2];
}

// Why an input file cannot be read (0: it can), as
// platform::input_file_problem says; a name with a NUL in it names no file.
int INPUT_PROBLEM(const FILE_NAME& n) {
  if (n.LEN == 0 || std::strlen(n.TEXT) != static_cast<size_t>(n.LEN)) return ENOENT;
  return platform::input_file_problem(n.TEXT);
}

// The extension rule made `ruled` of the name as typed. When no file has
// the ruled name but the name as typed is a file, the name as typed is
// taken (prog.web, fix.ch): true then.
bool TAKE_NAME_AS_TYPED(FILE_NAME& ruled, const FILE_NAME& typed) {
  if (ruled.LEN == typed.LEN || INPUT_PROBLEM(ruled) != ENOENT) return false;
  if (std::strlen(typed.TEXT) != static_cast<size_t>(typed.LEN) || !platform::is_regular_file(typed.TEXT))
    return false;
  ruled = typed;
  return true;
}

// The length of a name without its last extension: the last "." of its
// last part and what follows (a part that begins with "." keeps it).
int WITHOUT_LAST_EXTENSION(const FILE_NAME& n) {
  for (int k = n.LEN - 1; k > 0; --k) {
    const char c = n.TEXT[k - 1];
    if (c == '/' || c == '\\' || c == ':') break;
    if (n.TEXT[k] == '.') return k;
  }
  return n.LEN;
}

// "Файл <name> не существует" and the rest of the message.
void PRINT_MISSING(const FILE_NAME& name, const char* rest) {
  CONSOLE_TEXT("Файл ");
  CONSOLE_FILE_NAME(name);
  CONSOLE_TEXT(rest);
  CONSOLE_NEWLINE();
}

// Whether the dialogue took each input's name as typed (for the name of
// the document made from it).
bool QEV_AS_TYPED = false;
bool CHANGE_AS_TYPED = false;

void CLEAR_NAME(FILE_NAME& n) {
  n.LEN = 0;
  n.TEXT[0] = '\0';
}

// The file's encoding: as forced, or guessed from all of its bytes.  A
// file of nothing but ASCII reads alike in every one: *undecided (when
// asked) is set for it.
encoding::Encoding FILE_ENCODING(const FILE_NAME& n, int forced, bool* undecided = nullptr) {
  if (undecided != nullptr) *undecided = false;
  if (forced != ENC_GUESS) return static_cast<encoding::Encoding>(forced);
  encoding::DetectedEncoding d = encoding::detect_file_encoding(n.TEXT);
  if (undecided != nullptr) *undecided = d.ascii_only;
  return d.encoding;
}

// A name typed at the console: in code page 866 it is converted to the
// file system's 1251; a UTF-8 console's name goes to the file functions in
// the form they take (see platform.h).
void TYPED_NAME(FILE_NAME& n) {
  READ_ANSWER(n);
  if (!CONSOLE_IN_UTF8) {
    TRANSWIN(n);
    return;
  }
  const std::string name =
      platform::utf8_to_file_name(std::string_view(n.TEXT, static_cast<size_t>(n.LEN)));
  SET_NAME(n, name.data(), static_cast<int>(name.size()));
}


}  // namespace

void PRINT_BANNER() {
  CONSOLE_TEXT(PROGRAM->VERSION_LINE());
  CONSOLE_NEWLINE();
  CONSOLE_TEXT("Русская локализация: разработчики RIVIZI");
  CONSOLE_NEWLINE();
}

void INIT_TABLES() {
  INIT_NAME_TABLE();
  INIT_XREFS();
  INIT_TOKENS_AND_SCRAPS();
  MOD_TEXT[0] = ' ';
  CUR_MODULE = 0;
  SCANNING_HEX = false;
  FCYR_SIGN = false;
  ASM_ALL = false;
  INIT_OUTPUT();
  STACK_PTR = 0;
  MAX_STACK_PTR = 0;
  MAX_SORT_PTR = 0;
  INIT_COLLATE();
  PHASE_ONE = false;
  PHASE_THREE = false;
}

void INITIALIZE_INPUTS(int argc, const char* const* argv) {
  HISTORY = HIST_CLEAN;
  // A write past a file-size limit or into a closed pipe must come back as
  // an error the run can report, not end the process.
  platform::write_failures_as_errors();
  INIT_CHARACTER_TABLES();

  // Source file.
  if (argc < 1) {
    CONSOLE_NEWLINE();
    CONSOLE_TEXT("Введите имя qev-файла: ");
    TYPED_NAME(TQEV_FILE);
  } else {
    SET_NAME(TQEV_FILE, argv[0], static_cast<int>(std::strlen(argv[0])));
  }
  if (TQEV_FILE.LEN == 0) {
    HISTORY = HIST_NO_NAME;
    JUMP_OUT();
  }
  const FILE_NAME qev_typed = TQEV_FILE;
  if (!HAS_EXTENSION(TQEV_FILE, "qev")) APPEND_NAME(TQEV_FILE, ".qev");
  const bool qev_as_typed = TAKE_NAME_AS_TYPED(TQEV_FILE, qev_typed);
  if (const int problem = INPUT_PROBLEM(TQEV_FILE); problem == ENOENT) {
    PRINT_BANNER();
    PRINT_MISSING(TQEV_FILE, " не существует");
    HISTORY = HIST_NO_FILE;
    JUMP_OUT();
  } else if (problem != 0) {
    READ_FAILURE(TQEV_FILE, problem);
  }

  // Change file.
  FCHANGE_FILE = false;
  CLEAR_NAME(TCHANGE_FILE);
  if (argc < 2) {
    CONSOLE_NEWLINE();
    CONSOLE_TEXT("Введите имя chg-файла: ");
    TYPED_NAME(TCHANGE_FILE);
  } else {
    SET_NAME(TCHANGE_FILE, argv[1], static_cast<int>(std::strlen(argv[1])));
  }
  const FILE_NAME change_typed = TCHANGE_FILE;
  if (TCHANGE_FILE.LEN > 0) {
    FCHANGE_FILE = true;
    if (TCHANGE_FILE.LEN == 3) {
      if (LOWER(TCHANGE_FILE.TEXT[0]) == 'n' && LOWER(TCHANGE_FILE.TEXT[1]) == 'u' &&
          LOWER(TCHANGE_FILE.TEXT[2]) == 'l') {
        FCHANGE_FILE = false;
        CLEAR_NAME(TCHANGE_FILE);
      }
    } else if (!HAS_EXTENSION(TCHANGE_FILE, "chg")) {
      APPEND_NAME(TCHANGE_FILE, ".chg");
    }
  }
  const bool change_as_typed = FCHANGE_FILE && TAKE_NAME_AS_TYPED(TCHANGE_FILE, change_typed);
  if (const int problem = FCHANGE_FILE ? INPUT_PROBLEM(TCHANGE_FILE) : 0; problem == ENOENT) {
    PRINT_MISSING(TCHANGE_FILE, " не существует. Обработаю QEV без него.");
    FCHANGE_FILE = false;
    CLEAR_NAME(TCHANGE_FILE);
    HISTORY = HIST_ERROR;
  } else if (problem != 0) {
    READ_FAILURE(TCHANGE_FILE, problem);
  }

  // The document is in the source's encoding; a source of nothing but
  // ASCII leaves it to the change file.
  bool qev_undecided = false;
  QEV_ENCODING = FILE_ENCODING(TQEV_FILE, FORCED_QEV_ENCODING, &qev_undecided);
  CHANGE_ENCODING = FCHANGE_FILE ? FILE_ENCODING(TCHANGE_FILE, FORCED_CHANGE_ENCODING) : encoding::Encoding::cp866;
  PAV_ENCODING = qev_undecided && FCHANGE_FILE ? CHANGE_ENCODING : QEV_ENCODING;
  QEV_AS_TYPED = qev_as_typed;
  CHANGE_AS_TYPED = change_as_typed;
}

void INITIALIZE(int argc, const char* const* argv) {
  INITIALIZE_INPUTS(argc, argv);
  const bool qev_as_typed = QEV_AS_TYPED, change_as_typed = CHANGE_AS_TYPED;

  // Output document.
  if (argc >= 3) {
    SET_NAME(TPAV_FILE, argv[2], static_cast<int>(std::strlen(argv[2])));
  } else {
    // The input's name without its extension: the four characters the
    // rule appended or found, or the last extension of a name as typed.
    const FILE_NAME& from = FCHANGE_FILE ? TCHANGE_FILE : TQEV_FILE;
    const bool as_typed = FCHANGE_FILE ? change_as_typed : qev_as_typed;
    int keep = as_typed ? WITHOUT_LAST_EXTENSION(from) : from.LEN == 3 ? 3 : from.LEN - 4;
    SET_NAME(TPAV_FILE, from.TEXT, keep);
  }
  if (!HAS_EXTENSION(TPAV_FILE, PROGRAM->OUTPUT_EXTENSION)) {
    APPEND_NAME(TPAV_FILE, ".");
    APPEND_NAME(TPAV_FILE, PROGRAM->OUTPUT_EXTENSION);
  }
  // PAV_OPEN refuses a document that is one of the input files.
  if (std::strlen(TPAV_FILE.TEXT) != static_cast<size_t>(TPAV_FILE.LEN) || !PAV_OPEN(TPAV_FILE)) {
    FILE_FAILURE(TPAV_FILE);
  }

  INIT_TABLES();
  PAV_WRITE(PROGRAM->OUTPUT_START, static_cast<int>(std::strlen(PROGRAM->OUTPUT_START)));
}

void RUN_RIVIZI(int argc, const char* const* argv) {
  INITIALIZE(argc, argv);
  PRINT_BANNER();
  RUN_PHASES();
}

void RUN_PHASES() {
  ENTER_RESERVED_WORDS();
  PHASE_I();
  NOTE_FIRST_PASS();
  PHASE_II();
  CHECK_INPUT_UNCHANGED();
  PHASE_THREE = true;
  PHASE_III();
  CHECK_CHANGES_APPLIED();
  JUMP_OUT();
}
