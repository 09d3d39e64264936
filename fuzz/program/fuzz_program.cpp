// libFuzzer target for rivizi-pas: any bytes as the source, and after a
// line "@@@@CHANGE@@@@" as the change file, go through a whole run (both
// readings, macros, expansion, renaming, layout, the output) and must end
// with a status of 0 to 3, under the sanitizers, in bounded time and memory:
// hostile macro recursion, exponential expansion and deep module nesting
// included.  A case that begins with "@@O\n" asks for the program in code
// page 866 and keeps underscores and Russian names.
//
// The run ends in exit(), wrapped here (link with -Wl,--wrap=exit) to jump
// back into the fuzzer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

void enter_scratch_folder() {
  static bool done = false;
  if (done) return;
  done = true;
  std::string folder = "/tmp/rivizi-pas-fuzz-" + std::to_string(getpid());
  mkdir(folder.c_str(), 0755);
  if (chdir(folder.c_str()) != 0) std::abort();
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
  enter_scratch_folder();
  // Limits reached at once, so that runs stay quick (the real ones only
  // allow more of the same).
  EXPANSION_LIMITS.max_tokens = 200'000;
  EXPANSION_LIMITS.max_steps = 2'000'000;
  EXPANSION_LIMITS.max_depth = 300;
  const char* bytes = reinterpret_cast<const char*>(data);
  cli::CommandLine line;
  if (size >= 4 && std::memcmp(bytes, "@@O\n", 4) == 0) {
    line.program_encoding = encoding::Encoding::cp866;
    line.keep_underscores = line.keep_cyrillic = true;
    bytes += 4;
    size -= 4;
  }
  const char* sep = static_cast<const char*>(memmem(bytes, size, SEPARATOR, sizeof SEPARATOR - 1));
  unlink("prog.pas");
  if (sep == nullptr) {
    write_file("prog.qev", bytes, size);
    line.names = {"prog.qev", "nul", "prog.pas"};
  } else {
    write_file("prog.qev", bytes, static_cast<size_t>(sep - bytes));
    const char* change = sep + sizeof SEPARATOR - 1;
    write_file("prog.chg", change, static_cast<size_t>(bytes + size - change));
    line.names = {"prog.qev", "prog.chg", "prog.pas"};
  }
  // Every input file closed and the engine's state as at start-up: the
  // run's INITIALIZE sets the rest.
  CLOSE_INPUT_FILES();
  CHANGING = false;
  INPUT_FROZEN = false;
  FORCED_QEV_ENCODING = FORCED_CHANGE_ENCODING = ENC_GUESS;
  static cli::CommandLine kept;  // outlives the jump back
  kept = line;
  IN_RUN = true;
  if (setjmp(RUN_END) == 0) RUN_RIVIZI_PAS(kept);
  IN_RUN = false;
  return 0;
}
