// JSON-RPC messages over a byte stream with "Content-Length" framing: a
// block of header lines ended by an empty line, then exactly that many
// bytes of JSON.  Nothing that arrives is trusted: a header block that
// does not say a sane length is a framing error, after which reading goes
// on with the next header block; a line or a body beyond the limits is
// one too.
#pragma once

#include <cstddef>
#include <string>

namespace lsp {

class Transport {
 public:
  Transport(int in, int out) : in_(in), out_(out) {}

  enum class Read { message, framing_error, end };
  // The next message's body; on a framing error *problem says what.
  Read read(std::string& body, std::string& problem);
  // True when a whole message or more has already arrived (or the input
  // has ended), so that read() would not wait.
  bool ready();
  int input() const { return in_; }
  // Writes one message; false when the output is gone.
  bool write(const std::string& body);

  static constexpr size_t kMaxHeaderLine = 1024;
  static constexpr size_t kMaxBody = 64 << 20;

 private:
  // Reads more input into the buffer; false at the end.
  bool fill(bool wait);
  bool line(std::string& out, bool& too_long);
  bool resync();

  int in_, out_;
  std::string buffer_;
  size_t pos_ = 0;
  bool ended_ = false;
  bool resync_ = false;
};

}  // namespace lsp
