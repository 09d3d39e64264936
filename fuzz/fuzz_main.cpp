// Fuzzing entry: one test case is one file holding a source and, optionally,
// a change file. The two parts are written into a scratch folder and the
// whole program runs on them, exactly as it would from the command line.
//
// Test case format:
//   @@U\n or @@8\n          (optional: read both files as UTF-8 or as 866;
//                            without it their encodings are guessed)
//   <source bytes>
//   @@@@CHANGE@@@@\n        (a line of its own; optional)
//   <change file bytes>
// Without the separator line the change file is "nul" (none). The
// separator is looked for only at the start of a line; the first one wins.
//
// The program ends the process itself with exit(HISTORY). Statuses 0..3 are
// the normal outcomes; any other status (10, 11 cannot happen here since the
// files always exist; 12 means a file could not be opened) is turned into
// an abort so that the fuzzer records it as a crash. Link with
// -Wl,--wrap=exit so that every exit() of the program passes through
// __wrap_exit below. After a normal end the document is checked too: every
// line after the first holds at most 80 characters, whatever the input (the
// first line is the header followed by what the buffer held before the
// first line end); a longer line is reported and aborts like a crash.
//
// Phase one and phase two read the same merged input from its first line,
// so they must see the same lines and count the same modules. GET_LINE and
// PHASE_II are wrapped as well (-Wl,--wrap=_Z8GET_LINEv,
// -Wl,--wrap=_Z8PHASE_IIv): the harness hashes every line delivered in
// each pass (with its number and the file it came from) and notes the
// module count of phase one; when phase three is reached in a run that
// reported no error, the two passes must agree. (After some errors the
// passes resume differently, as their rules say: phase one skips a comment
// where phase two has dropped the brace that opened it, for instance, and
// then a code such as "@a" inside it counts in one pass only.)
//
// Usage: rivizi-fuzz [testcase]   (standard input when no file is named)
//
// Built with afl-clang-fast and started without a file argument, the
// binary runs in AFL++'s persistent mode: one process runs many test cases
// taken from shared memory, since a fork costs more than a whole run on
// the machines here. The program's exit() is then turned into a jump back
// to the loop, and every global table is put back to its start-up state
// before each run, so that a run sees exactly what a fresh process would.
// With a file argument (afl-tmin, reproducing a find) or without AFL
// every test case runs in a process of its own, as the program does.
//
// Environment:
//   RIVIZI_FUZZ_DIR   scratch folder (default /dev/shm or /tmp, one folder
//                     per parent process, reused for every run)
//   RIVIZI_FUZZ_SHOW  when set, the console is not silenced (for triage)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "driver/driver.h"
#include "input/input.h"
#include "names/names.h"
#include "output/output.h"
#include "phases/phases.h"
#include "scanner/scanner.h"
#include "translate/translate.h"

#ifdef __AFL_FUZZ_TESTCASE_LEN
__AFL_FUZZ_INIT();
#endif

extern "C" {
[[noreturn]] void __real_exit(int status);
[[noreturn]] void __wrap_exit(int status);
void __real__Z8PHASE_IIv();  // PHASE_II()
void __wrap__Z8PHASE_IIv();
void __real__Z8GET_LINEv();  // GET_LINE()
void __wrap__Z8GET_LINEv();
}

namespace {
// Modules counted by phase one; -1 until phase two begins.
int PHASE_ONE_MODULES = -1;
// Hash and count of the lines delivered in each pass (0: phase one, 1:
// phase two).
uint64_t PASS_HASH[2];
long PASS_LINES[2];
int PASS = 0;

void PASS_ADD(uint64_t& h, uint64_t v) {
  h ^= v;
  h *= 1099511628211ull;
}
}  // namespace

extern "C" void __wrap__Z8PHASE_IIv() {
  PHASE_ONE_MODULES = MODULE_COUNT;
  PASS = 1;
  __real__Z8PHASE_IIv();
}

extern "C" void __wrap__Z8GET_LINEv() {
  __real__Z8GET_LINEv();
  if (INPUT_FROZEN || INPUT_HAS_ENDED || PHASE_THREE) return;
  uint64_t& h = PASS_HASH[PASS];
  ++PASS_LINES[PASS];
  PASS_ADD(h, static_cast<uint64_t>(LINE));
  PASS_ADD(h, CHANGING ? 1 : 0);
  PASS_ADD(h, static_cast<uint64_t>(LIMIT));
  for (int k = 0; k < LIMIT; ++k) PASS_ADD(h, BUFFER[k]);
}

namespace {

const char SEPARATOR[] = "@@@@CHANGE@@@@\n";
const size_t SEPARATOR_LEN = sizeof SEPARATOR - 1;
const size_t MAX_INPUT = 1 << 20;  // more than this is cut off

[[noreturn]] void harness_failure(const char* what) {
  // A problem of the harness itself, not of the program: report it on
  // standard error and end without an abort so it is not taken for a find.
  std::fprintf(stderr, "rivizi-fuzz: %s: %s\n", what, std::strerror(errno));
  _exit(70);
}

std::string read_all(int fd) {
  std::string data;
  char block[65536];
  for (;;) {
    ssize_t n = read(fd, block, sizeof block);
    if (n < 0) {
      if (errno == EINTR) continue;
      harness_failure("read");
    }
    if (n == 0) break;
    data.append(block, static_cast<size_t>(n));
    if (data.size() >= MAX_INPUT) {
      data.resize(MAX_INPUT);
      break;
    }
  }
  return data;
}

void write_file(const char* name, const char* bytes, size_t len) {
  int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) harness_failure(name);
  size_t done = 0;
  while (done < len) {
    ssize_t n = write(fd, bytes + done, len - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      harness_failure(name);
    }
    done += static_cast<size_t>(n);
  }
  close(fd);
}

// Offset of the separator line in data[0..size), or size when there is none.
size_t find_separator(const char* data, size_t size) {
  for (size_t at = 0; at + SEPARATOR_LEN <= size; ++at) {
    if ((at == 0 || data[at - 1] == '\n') && std::memcmp(data + at, SEPARATOR, SEPARATOR_LEN) == 0)
      return at;
  }
  return size;
}

// Every global of the program back to the value it has when the process
// starts (all zero, apart from the closed input files). INITIALIZE sets most
// of them again; the rest must not carry anything over from an earlier run.
template <typename T>
void ZERO(T& x) {
  std::memset(static_cast<void*>(&x), 0, sizeof x);
}

void reset_globals() {
  ZERO(HISTORY); ZERO(TQEV_FILE); ZERO(TCHANGE_FILE); ZERO(TPAV_FILE);
  ZERO(FCHANGE_FILE); ZERO(PHASE_THREE); ZERO(XORD); ZERO(XCHR);
  ZERO(BUFFER); ZERO(LIMIT); ZERO(LOC);
  for (INPUT_FILE* f : {&QEV_FILE, &CHANGE_FILE}) {
    if (f->FD >= 0) close(f->FD);
    f->FD = -1;
    f->AT_END = true;
    f->POS = f->FILL = 0;
  }
  ZERO(CHANGING); ZERO(LINE); ZERO(OTHER_LINE); ZERO(TEMP_LINE); ZERO(CHANGE_PENDING);
  ZERO(CHANGE_BUFFER); ZERO(CHANGE_LIMIT); ZERO(INPUT_HAS_ENDED); ZERO(CHANGED_MODULE);
  ZERO(INPUT_FROZEN);
  ZERO(BYTE_MEM); ZERO(BYTE_START); ZERO(BYTE_PTR); ZERO(NAME_PTR); ZERO(LINK); ZERO(ILK);
  ZERO(XREF); ZERO(HASH); ZERO(ID_FIRST); ZERO(ID_LOC); ZERO(MOD_TEXT); ZERO(CUR_MODULE);
  ZERO(XMEM); ZERO(XREF_PTR); ZERO(XREF_SWITCH); ZERO(MOD_XREF_SWITCH);
  ZERO(OUT_BUF); ZERO(OUT_PTR); ZERO(OUT_LINE); ZERO(DIG);
  ZERO(PHASE_ONE); ZERO(MODULE_COUNT); ZERO(CHANGE_EXISTS); ZERO(LHS); ZERO(RHS);
  ZERO(SAVE_LINE); ZERO(SAVE_PLACE); ZERO(THIS_MODULE); ZERO(CUR_XREF); ZERO(FIRST_XREF);
  ZERO(MID_XREF); ZERO(THIS_XREF); ZERO(NEXT_XREF);
  ZERO(COLLATE); ZERO(BUCKET); ZERO(BLINK); ZERO(NEXT_NAME); ZERO(CUR_DEPTH); ZERO(CUR_BYTE);
  ZERO(CUR_BANK); ZERO(CUR_VAL); ZERO(MAX_SORT_PTR);
  ZERO(NEXT_CONTROL); ZERO(ASM_ALL); ZERO(SCANNING_HEX); ZERO(FCYR_SIGN);
  ZERO(TOK_MEM); ZERO(TOK_START); ZERO(TEXT_PTR); ZERO(TOK_PTR); ZERO(MAX_TOK_PTR);
  ZERO(MAX_TXT_PTR); ZERO(CAT); ZERO(TRANS); ZERO(SCRAP_BASE); ZERO(SCRAP_PTR); ZERO(PP);
  ZERO(LO_PTR); ZERO(HI_PTR); ZERO(MAX_SCR_PTR);
  ZERO(CUR_STATE); ZERO(STACK); ZERO(STACK_PTR); ZERO(MAX_STACK_PTR); ZERO(CUR_NAME);
}

// Set while a run goes on inside the persistent loop: exit() returns here.
std::jmp_buf RUN_END;
bool IN_LOOP = false;

std::string scratch_folder() {
  const char* given = std::getenv("RIVIZI_FUZZ_DIR");
  if (given != nullptr && *given != '\0') return given;
  struct stat st;
  std::string base = (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode)) ? "/dev/shm" : "/tmp";
  // The fork server is the parent of every run: one folder per campaign.
  return base + "/rivizi-fuzz-" + std::to_string(getppid());
}

}  // namespace

namespace {

// The document written by the run must have no line longer than the line
// buffer; the first line is left out (see above).
void check_document() {
  int fd = open("out.pav", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;  // the run ended before the document was created
  char block[65536];
  long line = 1, length = 0;
  for (;;) {
    ssize_t n = read(fd, block, sizeof block);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      // A UTF-8 document counts characters: continuation bytes add none.
      bool continuation =
          PAV_ENCODING == encoding::Encoding::utf8 && (static_cast<unsigned char>(block[i]) & 0xC0) == 0x80;
      if (block[i] == '\n') {
        ++line;
        length = 0;
      } else if (!continuation && ++length > LINE_LENGTH && line > 1) {
        std::fprintf(stderr, "rivizi-fuzz: document line %ld is longer than %d characters\n", line,
                     LINE_LENGTH);
        std::abort();
      }
    }
  }
  close(fd);
}

}  // namespace

extern "C" void __wrap_exit(int status) {
  if (status < HIST_CLEAN || status > HIST_FATAL) {
    std::fprintf(stderr, "rivizi-fuzz: the program ended with status %d\n", status);
    std::abort();
  }
  check_document();
  bool clean = PHASE_THREE && HISTORY <= HIST_WARNING;
  if (clean && (PASS_HASH[0] != PASS_HASH[1] || PASS_LINES[0] != PASS_LINES[1])) {
    std::fprintf(stderr, "rivizi-fuzz: phase one read %ld lines, phase two %ld, not the same\n",
                 PASS_LINES[0], PASS_LINES[1]);
    std::abort();
  }
  if (clean && PHASE_ONE_MODULES != MODULE_COUNT) {
    std::fprintf(stderr, "rivizi-fuzz: phase one counted %d modules, phase two %d\n",
                 PHASE_ONE_MODULES, MODULE_COUNT);
    std::abort();
  }
  if (IN_LOOP) std::longjmp(RUN_END, 1);
  __real_exit(status);
}

namespace {

// Writes the test case as the source (and change file) and runs the program
// on it. Outside the persistent loop the program's exit ends the process.
// Nothing here may own memory: a run ends with a jump past this frame.
void run_case(const char* data, size_t size) {
  if (size > MAX_INPUT) size = MAX_INPUT;
  unlink("out.pav");
  PHASE_ONE_MODULES = -1;
  PASS = 0;
  PASS_HASH[0] = PASS_HASH[1] = 14695981039346656037ull;
  PASS_LINES[0] = PASS_LINES[1] = 0;
  // A case that begins with "@@U\n" or "@@8\n" forces both files to be
  // read as UTF-8 or as code page 866; any other is guessed from its bytes.
  FORCED_QEV_ENCODING = FORCED_CHANGE_ENCODING = ENC_GUESS;
  if (size >= 4 && std::memcmp(data, "@@U\n", 4) == 0) {
    FORCED_QEV_ENCODING = FORCED_CHANGE_ENCODING = static_cast<int>(encoding::Encoding::utf8);
    data += 4, size -= 4;
  } else if (size >= 4 && std::memcmp(data, "@@8\n", 4) == 0) {
    FORCED_QEV_ENCODING = FORCED_CHANGE_ENCODING = static_cast<int>(encoding::Encoding::cp866);
    data += 4, size -= 4;
  }
  size_t sep = find_separator(data, size);
  const char* change_name = "nul";
  if (sep == size) {
    write_file("prog.qev", data, size);
  } else {
    write_file("prog.qev", data, sep);
    size_t from = sep + SEPARATOR_LEN;
    write_file("prog.chg", data + from, size - from);
    change_name = "prog.chg";
  }
  static const char* args[3];
  args[0] = "prog.qev";
  args[1] = change_name;
  args[2] = "out.pav";
  if (setjmp(RUN_END) == 0) RUN_RIVIZI(3, args);
}

}  // namespace

int main(int argc, char** argv) {
  // A named test case is read before the harness moves to its folder, so
  // that a relative path works.
  std::string data;
  if (argc > 1) {
    int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0) harness_failure(argv[1]);
    data = read_all(fd);
    close(fd);
  }

  std::string folder = scratch_folder();
  if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) harness_failure(folder.c_str());
  if (chdir(folder.c_str()) != 0) harness_failure(folder.c_str());

  if (std::getenv("RIVIZI_FUZZ_SHOW") == nullptr) {
    int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd < 0 || dup2(null_fd, 1) < 0) harness_failure("/dev/null");
    close(null_fd);
  }

#ifdef __AFL_FUZZ_TESTCASE_LEN
  if (argc <= 1) {
    // Persistent mode: test cases from shared memory, many per process.
    __AFL_INIT();
    const unsigned char* buf = __AFL_FUZZ_TESTCASE_BUF;
    IN_LOOP = true;
    while (__AFL_LOOP(10000)) {
      reset_globals();
      run_case(reinterpret_cast<const char*>(buf), static_cast<size_t>(__AFL_FUZZ_TESTCASE_LEN));
    }
    IN_LOOP = false;
    return 0;
  }
#endif

  if (argc <= 1) data = read_all(0);
  // Standard input is never read with three arguments; make sure of it.
  int in_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (in_fd >= 0) {
    dup2(in_fd, 0);
    close(in_fd);
  }
  run_case(data.data(), data.size());
  return 0;  // not reached: the program ends the process
}
