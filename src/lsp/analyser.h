// Runs the two engine analyses of a source (engine_run.h) as child
// processes of the server's own program, at the same time, and makes an
// Analysis of what they print.  A child that crashes, hangs past the time
// limit or prints something unreadable contributes nothing; the server
// goes on.
#pragma once

#include <atomic>
#include <string>

#include "lsp/analysis.h"

namespace lsp {

class Analyser {
 public:
  // program: the file of the running server (it is started again as the
  // children); limit_ms: how long a child may take.
  explicit Analyser(std::string program, int limit_ms = 10000) : program_(std::move(program)), limit_ms_(limit_ms) {}

  Analysis analyse(const std::string& source, const std::string* change) const;

  // Runs that crashed or printed no result, so far (the fuzz target
  // insists on none), and runs ended for their time (a machine too busy
  // can make those).
  int failed_runs() const { return failed_runs_.load(); }
  int timed_out_runs() const { return timed_out_runs_.load(); }

 private:
  std::string program_;
  int limit_ms_;
  mutable std::atomic<int> failed_runs_{0};  // analyses may run in threads
  mutable std::atomic<int> timed_out_runs_{0};
};

// The file of the running program (/proc/self/exe resolved).
std::string running_program();

}  // namespace lsp
