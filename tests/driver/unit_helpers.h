// Small helpers shared by the unit tests of the driver, input and output
// subsystems: a scratch folder, console capture, runs that must end the
// process, and a reset of the program's global state.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "driver/driver.h"
#include "input/input.h"
#include "output/output.h"
#include "phases/phases.h"
#include "scanner/scanner.h"
#include "support/cp866.h"

namespace unit_helpers {

// A fresh folder under /tmp, removed with its files when the object goes.
class ScratchDir {
 public:
  ScratchDir() {
    char tmpl[] = "/tmp/rivizi-unit-XXXXXX";
    const char* made = mkdtemp(tmpl);
    path_ = made != nullptr ? made : "/tmp";
  }
  ~ScratchDir() {
    std::string cmd = "rm -rf '" + path_ + "'";
    if (std::system(cmd.c_str()) != 0) {
      // nothing sensible to do about a leftover scratch folder
    }
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  // Writes bytes to the named file (created or replaced); returns its path.
  std::string write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file(name);
  }

  std::string read(const std::string& name) const { return read_path(file(name)); }

  static std::string read_path(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

 private:
  std::string path_;
};

inline FILE_NAME make_name(const std::string& s) {
  FILE_NAME n{};
  n.LEN = static_cast<int>(s.size());
  std::memcpy(n.TEXT, s.data(), s.size());
  n.TEXT[s.size()] = '\0';
  return n;
}

inline std::string name_of(const FILE_NAME& n) { return std::string(n.TEXT, static_cast<size_t>(n.LEN)); }

// What the program printed on the console while f ran (code page 866 bytes).
inline std::string capture_console(const std::function<void()>& f) {
  CONSOLE_FLUSH();
  testing::internal::CaptureStdout();
  f();
  CONSOLE_FLUSH();
  return testing::internal::GetCapturedStdout();
}

// Runs f in a child process that must end with the given exit status, and
// returns what the child printed on the console.
inline std::string console_of_exit(const std::function<void()>& f, int status) {
  char tmpl[] = "/tmp/rivizi-unit-console-XXXXXX";
  int keep = mkstemp(tmpl);
  if (keep >= 0) close(keep);
  const std::string path = tmpl;
  CONSOLE_FLUSH();
  EXPECT_EXIT(
      {
        int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
        dup2(fd, 1);
        close(fd);
        f();
      },
      testing::ExitedWithCode(status), "");
  std::string out = ScratchDir::read_path(path);
  unlink(path.c_str());
  return out;
}

inline std::string cp866(const std::string& utf8) { return utf8_to_cp866(utf8); }

// Every table and flag back to its start-up state, as before a run.
inline void reset_program_state() {
  HISTORY = HIST_CLEAN;
  INIT_CHARACTER_TABLES();
  INIT_TABLES();
  PHASE_ONE = false;
  PHASE_THREE = false;
  FCHANGE_FILE = false;
  TCHANGE_FILE = make_name("");
  CHANGING = false;
  CHANGE_PENDING = false;
  CHANGE_LIMIT = 0;
  LINE = OTHER_LINE = 0;
  INPUT_HAS_ENDED = false;
  INPUT_FROZEN = false;
  MODULE_COUNT = 0;
  for (bool& b : CHANGED_MODULE) b = false;
  LIMIT = 0;
  LOC = 0;
  for (ASCII_CODE& b : BUFFER) b = ' ';
}

}  // namespace unit_helpers
