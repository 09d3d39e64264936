// libFuzzer target for rivizi-pas: any bytes as the source, and after a
// line "@@@@CHANGE@@@@" as the change file, go through a whole run (both
// readings, macros, expansion, renaming, layout, the output) and must end
// with a status of 0 to 3, under the sanitizers, in bounded time and memory:
// hostile macro recursion, exponential expansion and deep module nesting
// included.  A case that begins with "@@O\n" asks for the program in code
// page 866 and keeps underscores and Russian names; one that begins with
// "@@P\n" (after it, if both) makes a pool program of any source.
//
// The files of a run are written in a folder of the process's own in
// /dev/shm (memory, where there is one), named by absolute paths, so that
// the fuzzer's own paths stay as given; the folder goes when the process
// ends, and a folder left by a process that died is removed by the next.
//
// The run ends in exit(), wrapped here (link with -Wl,--wrap=exit) to jump
// back into the fuzzer.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/driver.h"
#include "input/input.h"
#include "program/run.h"

extern "C" [[noreturn]] void __real_exit(int status);

namespace {

const char SEPARATOR[] = "@@@@CHANGE@@@@\n";
constexpr size_t LONGEST_INPUT = 8192;
std::jmp_buf RUN_END;
bool IN_RUN = false;

void write_file(const char* name, const char* bytes, size_t size) {
  int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) std::abort();
  while (size > 0) {
    ssize_t n = write(fd, bytes, size);
    if (n <= 0) std::abort();
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  close(fd);
}

const char PREFIX[] = "rivizi-pas-fuzz-";
std::string FOLDER;  // with its "/"

void remove_folder(const std::string& folder) {
  for (const char* name : {"prog.qev", "prog.chg", "prog.pas"}) unlink((folder + name).c_str());
  // whatever else a run left (a temporary file of the output)
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.' || std::strlen(e->d_name) > 2) unlink((folder + e->d_name).c_str());
    closedir(d);
  }
  rmdir(folder.c_str());
}

void leave_scratch_folder() { remove_folder(FOLDER); }

void enter_scratch_folder() {
  if (!FOLDER.empty()) return;
  struct stat st;
  const std::string base = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm/" : "/tmp/";
  // folders of processes that are gone
  if (DIR* d = opendir(base.c_str())) {
    while (const dirent* e = readdir(d)) {
      if (std::strncmp(e->d_name, PREFIX, sizeof PREFIX - 1) != 0) continue;
      const long pid = std::strtol(e->d_name + sizeof PREFIX - 1, nullptr, 10);
      if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        remove_folder(base + e->d_name + "/");
    }
    closedir(d);
  }
  FOLDER = base + PREFIX + std::to_string(getpid()) + "/";
  if (mkdir(FOLDER.c_str(), 0755) != 0 && errno != EEXIST) std::abort();
  std::atexit(leave_scratch_folder);
  // The console goes nowhere; the program never reads standard input here.
  int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(null, 1);
  close(null);
}

}  // namespace

extern "C" void __wrap_exit(int status) {
  if (!IN_RUN) __real_exit(status);
  if (status < HIST_CLEAN || status > HIST_FATAL) {
    std::fprintf(stderr, "rivizi-pas-fuzz: the run ended with status %d\n", status);
    std::abort();
  }
  std::longjmp(RUN_END, 1);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Sources of a few pages hold every construct; larger ones only cost
  // time (and the reader's tables are tried by stress cases of their own).
  if (size > LONGEST_INPUT) return -1;
  enter_scratch_folder();
  // Limits reached at once, so that runs stay quick (the real ones only
  // allow more of the same).
  EXPANSION_LIMITS.max_tokens = 20'000;
  EXPANSION_LIMITS.max_steps = 200'000;
  EXPANSION_LIMITS.max_depth = 100;
  const char* bytes = reinterpret_cast<const char*>(data);
  cli::CommandLine line;
  for (;;) {
    if (size >= 4 && std::memcmp(bytes, "@@O\n", 4) == 0) {
      line.program_encoding = encoding::Encoding::cp866;
      line.keep_underscores = line.keep_cyrillic = true;
    } else if (size >= 4 && std::memcmp(bytes, "@@P\n", 4) == 0) {
      line.pool = cli::CommandLine::Pool::always;
    } else {
      break;
    }
    bytes += 4;
    size -= 4;
  }
  const char* sep = static_cast<const char*>(memmem(bytes, size, SEPARATOR, sizeof SEPARATOR - 1));
  const std::string source = FOLDER + "prog.qev", change = FOLDER + "prog.chg", program = FOLDER + "prog.pas";
  unlink(program.c_str());
  if (sep == nullptr) {
    write_file(source.c_str(), bytes, size);
    line.names = {source, "nul", program};
  } else {
    write_file(source.c_str(), bytes, static_cast<size_t>(sep - bytes));
    const char* rest = sep + sizeof SEPARATOR - 1;
    write_file(change.c_str(), rest, static_cast<size_t>(bytes + size - rest));
    line.names = {source, change, program};
  }
  // Every input file closed and the engine's state as at start-up: the
  // run's INITIALIZE sets the rest.
  CLOSE_INPUT_FILES();
  CHANGING = false;
  INPUT_FROZEN = false;
  QUIET_READING = false;
  FORCED_QEV_ENCODING = FORCED_CHANGE_ENCODING = ENC_GUESS;
  static cli::CommandLine kept;  // outlives the jump back
  kept = line;
  IN_RUN = true;
  if (setjmp(RUN_END) == 0) RUN_RIVIZI_PAS(kept);
  IN_RUN = false;
  return 0;
}
