/*
 * Cuts a byte stream into messages framed by Content-Length, and writes messages framed the same
 * way. read() takes header lines from line(), checks the length and waits for the body; fill()
 * alone reads the descriptor, appending to buffer_, where pos_ marks the first byte not yet
 * consumed. A framing error sets resync_, and the next read() then searches for a length header
 * before it parses. ready() fills without waiting and looks ahead without consuming.
 */
#include "lsp/transport.h"

#include <poll.h>

#include <cctype>
#include <cstdlib>
#include <string_view>

#include "platform/platform.h"

namespace lsp {

bool Transport::fill(bool wait) {
  if (ended_) return false;
  if (!wait) {
    pollfd p{in_, POLLIN, 0};
    // The zero timeout makes poll return at once. False here leaves ended_ unset, so it means
    // "nothing yet" and not the end of the input.
    if (poll(&p, 1, 0) <= 0) return false;
  }
  char block[1 << 16];
  const long got = platform::read_some(in_, block, sizeof block);
  if (got <= 0) {
    ended_ = true;
    return false;
  }
  // Consumed bytes are dropped when none are left unread or past 1 MiB of them, so that small
  // messages don't each shift the buffer. Only pos_ is adjusted: another index into buffer_ does
  // not survive a call of fill().
  if (pos_ > 0 && (pos_ == buffer_.size() || pos_ > (1u << 20))) {
    buffer_.erase(0, pos_);
    pos_ = 0;
  }
  buffer_.append(block, static_cast<size_t>(got));
  return true;
}

// One header line without its "\r\n" (a bare "\n" is taken too); false at
// the end of the input.  A line longer than the limit is passed over.
bool Transport::line(std::string& out, bool& too_long) {
  out.clear();
  too_long = false;
  for (;;) {
    const size_t end = buffer_.find('\n', pos_);
    if (end != std::string::npos) {
      if (!too_long) out.assign(buffer_, pos_, end - pos_);
      pos_ = end + 1;
      if (!out.empty() && out.back() == '\r') out.pop_back();
      if (too_long) out.clear();
      return true;
    }
    // Dropping what has arrived keeps an unending line from growing the buffer. The flag stays set
    // until the '\n' comes, and the line is then returned empty.
    if (buffer_.size() - pos_ > kMaxHeaderLine) {
      too_long = true;
      pos_ = buffer_.size();
    }
    if (!fill(true)) return false;
  }
}

// After a framing error nothing says where the next message begins: the
// input is passed over up to the next "Content-Length:", in any case.
bool Transport::resync() {
  static constexpr std::string_view kKey = "content-length:";
  for (;;) {
    for (size_t k = pos_; k + kKey.size() <= buffer_.size(); ++k) {
      size_t j = 0;
      while (j < kKey.size() && std::tolower(static_cast<unsigned char>(buffer_[k + j])) == kKey[j]) ++j;
      if (j == kKey.size()) {
        // pos_ stays on the key itself, because read() parses this line as a header.
        pos_ = k;
        return true;
      }
    }
    // The key may be split between two reads, so its length less one, 14 bytes, is kept for the
    // next pass.
    if (buffer_.size() - pos_ >= kKey.size()) pos_ = buffer_.size() - kKey.size() + 1;
    if (!fill(true)) return false;
  }
}

Transport::Read Transport::read(std::string& body, std::string& problem) {
  if (resync_) {
    resync_ = false;
    if (!resync()) return Read::end;
  }
  long long length = -1;
  bool bad = false;
  bool any = false;
  std::string header;
  for (;;) {
    bool too_long = false;
    if (!line(header, too_long)) return Read::end;
    if (too_long) {
      bad = true;
      problem = "слишком длинная строка заголовка";
      // A bad line does not end the loop: the rest of the header block is read first, so one block
      // gives one error.
      continue;
    }
    if (header.empty()) {
      if (!any) continue;  // blank lines between messages
      break;
    }
    any = true;
    const size_t colon = header.find(':');
    std::string key = header.substr(0, colon == std::string::npos ? header.size() : colon);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (colon == std::string::npos) {
      bad = true;
      problem = "строка заголовка без двоеточия";
      continue;
    }
    if (key != "content-length") continue;
    size_t k = colon + 1;
    while (k < header.size() && header[k] == ' ') ++k;
    long long n = 0;
    size_t digits = 0;
    // Twelve digits keep n below 10^12, far from overflow. A thirteenth leaves k short of the end,
    // and the check below refuses the line.
    for (; k < header.size() && std::isdigit(static_cast<unsigned char>(header[k])) && digits < 12; ++k, ++digits)
      n = n * 10 + (header[k] - '0');
    while (k < header.size() && header[k] == ' ') ++k;
    if (digits == 0 || k != header.size()) {
      bad = true;
      problem = "негодная длина сообщения";
    } else {
      length = n;
    }
  }
  if (!bad && length < 0) {
    bad = true;
    problem = "нет заголовка Content-Length";
  }
  // The check above has ruled out a negative length, so the cast keeps the value.
  if (!bad && static_cast<unsigned long long>(length) > kMaxBody) {
    bad = true;
    problem = "сообщение слишком длинное";
  }
  if (bad) {
    resync_ = true;
    return Read::framing_error;
  }
  const auto n = static_cast<size_t>(length);
  // fill() may move pos_, but the difference still counts the unread bytes. Input that ends inside
  // a body gives end, and the partial body is not handed out.
  while (buffer_.size() - pos_ < n)
    if (!fill(true)) return Read::end;
  body.assign(buffer_, pos_, n);
  pos_ += n;
  return Read::message;
}

bool Transport::ready() {
  while (fill(false)) continue;
  if (ended_) return true;
  const size_t end = buffer_.find("\r\n\r\n", pos_);
  if (end == std::string::npos) return false;
  const std::string head = buffer_.substr(pos_, end - pos_);
  std::string lower;
  for (char c : head) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t at = lower.find("content-length:");
  if (at == std::string::npos) return true;  // a framing error, read at once
  // Lowering keeps the length, so an index found in lower fits head; 15 is the length of the key
  // with its colon.
  const unsigned long long n = std::strtoull(head.c_str() + at + 15, nullptr, 10);
  // The 4 is the blank line's "\r\n\r\n"; what follows it is the body so far.
  return buffer_.size() - (end + 4) >= n;
}

bool Transport::write(const std::string& body) {
  const std::string head = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  return platform::write_all(out_, head.data(), head.size()) && platform::write_all(out_, body.data(), body.size());
}

}  // namespace lsp
