// The built rivizi-lsp as a child process with pipes: bytes and messages
// sent, messages read back with a time limit, the exit status.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// Runs the server binary as a child whose standard input and output are pipes held by the test.
// Outgoing messages pass through `frame` and `send_bytes`; incoming bytes gather in `buffer_`,
// from which `next` cuts whole messages. `reply` and `diagnostics` both draw on `next` and put
// what they were not looking for into `notifications`, where `diagnostics` looks first. The
// destructor kills a child that `wait_exit` has not reaped.
class ServerProcess {
 public:
  using json = nlohmann::json;

  // The server started with no arguments, or with the one given.
  explicit ServerProcess(const char* argument = nullptr) {
    // With the signal ignored, writing to a server that has already ended makes `write` fail,
    // which `send_bytes` handles, instead of killing the test process.
    signal(SIGPIPE, SIG_IGN);
    int to[2], from[2];
    if (pipe(to) != 0 || pipe(from) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to[0], 0);
      dup2(from[1], 1);
      // If the child kept this write end, its own input would never reach end of file after
      // `close_input`.
      close(to[1]);
      close(from[0]);
      // A null `argument` ends the list early, so the server then gets only its program name.
      execl(RIVIZI_LSP_BINARY, RIVIZI_LSP_BINARY, argument, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(to[0]);
    close(from[1]);
    in_ = to[1];
    out_ = from[0];
  }
  ~ServerProcess() {
    close_input();
    if (out_ >= 0) close(out_);
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  void send_bytes(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      // A pipe may take only part of the bytes, so the loop goes on from `done`.
      const ssize_t n = write(in_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  static std::string frame(const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }
  void send(const json& message) { send_bytes(frame(message.dump())); }
  void request(int id, const std::string& method, json params = json::object()) {
    send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}});
  }
  void notify(const std::string& method, json params = json::object()) {
    send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
  }
  void initialize(json options = json::object()) {
    request(1, "initialize", {{"capabilities", json::object()}, {"initializationOptions", std::move(options)}});
    reply();
    notify("initialized");
  }

  // The next message, or nothing within the time.
  std::optional<json> next(int timeout_ms = 10000) {
    for (;;) {
      const size_t head = buffer_.find("\r\n\r\n");
      if (head != std::string::npos) {
        const size_t n = std::stoul(buffer_.substr(buffer_.find(':') + 1, head));
        // The body may still be on its way. For "Content-Length: 2", `head` is 17 and the message
        // is complete at 17 + 4 + 2 = 23 bytes; anything beyond stays for the next call.
        if (buffer_.size() >= head + 4 + n) {
          json m = json::parse(buffer_.substr(head + 4, n));
          buffer_.erase(0, head + 4 + n);
          return m;
        }
      }
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, timeout_ms) <= 0) return std::nullopt;
      char block[65536];
      const ssize_t got = read(out_, block, sizeof block);
      if (got <= 0) return std::nullopt;
      buffer_.append(block, static_cast<size_t>(got));
    }
  }
  // The next reply to a request (notifications on the way are kept in
  // `notifications`).
  json reply() {
    for (;;) {
      std::optional<json> m = next();
      if (!m) return json();
      // An error reply whose id is null passes too, since only the presence of the member is
      // tested.
      if (m->contains("id") && !m->contains("method")) return *m;
      notifications.push_back(*m);
    }
  }
  // The diagnostics published next for a URI.
  json diagnostics(const std::string& uri) {
    // Oldest first, and each is taken out once returned, so successive calls follow the order of
    // publication.
    for (size_t k = 0; k < notifications.size(); ++k) {
      if (notifications[k]["params"]["uri"] == uri) {
        json d = notifications[k]["params"]["diagnostics"];
        notifications.erase(notifications.begin() + static_cast<long>(k));
        return d;
      }
    }
    for (;;) {
      std::optional<json> m = next();
      if (!m) return json();
      if (m->value("method", "") == "textDocument/publishDiagnostics" && (*m)["params"]["uri"] == uri)
        return (*m)["params"]["diagnostics"];
      notifications.push_back(*m);
    }
  }

  void close_input() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }
  // The exit status once the server has ended (-1 if it has not within the time).
  int wait_exit(int timeout_ms = 10000) {
    for (int waited = 0; waited <= timeout_ms; waited += 10) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // Death by a signal gives 128 plus its number, 137 for SIGKILL. A status of 0 or more also
        // tells the destructor that the process is already reaped.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
      }
      usleep(10000);
    }
    return -1;
  }

  json notifications = json::array();

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  int status_ = -1;
  std::string buffer_;
};
