#include "lsp/analyser.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <nlohmann/json.hpp>

#include "lsp/engine_run.h"

namespace lsp {

namespace {

struct Child {
  pid_t pid = -1;
  int in = -1, out = -1;  // its standard input (ours to write) and output
  size_t written = 0;
  std::string result;
  bool timed_out = false;
};

// The child is spawned, not forked: a copy of a large process (the fuzz
// target's, with the sanitizers' shadow memory) would cost more than the
// analysis itself.
bool start(Child& c, const std::string& program, const char* mode) {
  int to[2], from[2];
  if (pipe2(to, O_CLOEXEC) != 0) return false;
  if (pipe2(from, O_CLOEXEC) != 0) {
    close(to[0]);
    close(to[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from[1], 1);
  const char* argv[] = {program.c_str(), mode, nullptr};
  const int failed = posix_spawn(&c.pid, program.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(to[0]);
  close(from[1]);
  if (failed != 0) {
    c.pid = -1;
    close(to[1]);
    close(from[0]);
    return false;
  }
  c.in = to[1];
  c.out = from[0];
  fcntl(c.in, F_SETFL, O_NONBLOCK);
  return true;
}

long long now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

// Feeds both children their input and reads their outputs until both are
// done or the time is up (then they are killed).
void exchange(Child* children, int count, const std::string& input, int limit_ms) {
  const long long until = now_ms() + limit_ms;
  for (;;) {
    pollfd p[4];
    Child* owner[4];
    bool is_in[4];
    int n = 0;
    for (int k = 0; k < count; ++k) {
      Child& c = children[k];
      if (c.in >= 0) p[n] = {c.in, POLLOUT, 0}, owner[n] = &c, is_in[n++] = true;
      if (c.out >= 0) p[n] = {c.out, POLLIN, 0}, owner[n] = &c, is_in[n++] = false;
    }
    if (n == 0) return;
    const long long left = until - now_ms();
    if (left <= 0 || poll(p, static_cast<nfds_t>(n), static_cast<int>(left)) < 0) break;
    for (int k = 0; k < n; ++k) {
      Child& c = *owner[k];
      if (p[k].revents == 0) continue;
      if (is_in[k]) {
        const ssize_t w = write(c.in, input.data() + c.written, input.size() - c.written);
        if (w > 0) c.written += static_cast<size_t>(w);
        if (w < 0 || c.written == input.size()) close(c.in), c.in = -1;
      } else {
        char block[1 << 16];
        const ssize_t r = read(c.out, block, sizeof block);
        if (r > 0 && c.result.size() < (256u << 20)) c.result.append(block, static_cast<size_t>(r));
        else if (r <= 0) close(c.out), c.out = -1;
      }
    }
  }
  for (int k = 0; k < count; ++k) {
    Child& c = children[k];
    if (c.in >= 0) close(c.in), c.in = -1;
    if (c.out >= 0) close(c.out), c.out = -1;
    if (c.pid > 0) kill(c.pid, SIGKILL);
    c.result.clear();
    c.timed_out = true;
  }
}

}  // namespace

std::string running_program() {
  char path[PATH_MAX + 1];
  const ssize_t n = readlink("/proc/self/exe", path, PATH_MAX);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

Analysis Analyser::analyse(const std::string& source, const std::string* change) const {
  // A write into a child that has ended must not end the server.
  signal(SIGPIPE, SIG_IGN);
  const std::string input = encode_run_input(source, change);
  Child children[2];
  const char* modes[2] = {"--analyse=document", "--analyse=program"};
  for (int k = 0; k < 2; ++k) start(children[k], program_, modes[k]);
  exchange(children, 2, input, limit_ms_);
  nlohmann::json results[2];
  bool ok[2] = {false, false};
  for (int k = 0; k < 2; ++k) {
    if (children[k].pid <= 0) continue;
    int status = 0;
    waitpid(children[k].pid, &status, 0);
    // A crash: its output may be cut short.  A run ends with the engine's
    // status, 0 to 3 (or 10 to 13 for the input files, which are ours).
    if (WIFEXITED(status) && WEXITSTATUS(status) <= 13) {
      results[k] = nlohmann::json::parse(children[k].result, nullptr, false);
      ok[k] = !results[k].is_discarded() && results[k].is_object();
    }
    if (!ok[k]) ++(children[k].timed_out ? timed_out_runs_ : failed_runs_);
  }
  Analysis analysis(ok[0] ? &results[0] : nullptr, ok[1] ? &results[1] : nullptr);
  analysis.add_documentation_uses(source, change);
  return analysis;
}

}  // namespace lsp
