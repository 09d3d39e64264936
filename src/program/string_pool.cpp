// The string pool.  A program that holds "@$" keeps its texts in a pool
// file: each double-quoted string of other than one character is written
// as its number, and the program loads the strings from NAME.pool when it
// starts, checking the file's last line against "@$".
//
// The pool file has one line per string in number order, its length in
// bytes (of the program's encoding) as two decimal digits, then its bytes;
// the last line is "*" and the checksum in nine digits.  The checksum
// starts at 271828; each string adds first its length L, then each of its
// bytes b in turn, every step making h (2h + L) or (2h + b) modulo
// 536870909, so it stays below 10^9.
#include "encoding/encoding.h"
#include "program/program.h"

namespace program {

int StringPool::add(std::string_view s) {
  auto [it, inserted] = number.try_emplace(std::string(s), kFirst + static_cast<int>(strings.size()));
  if (inserted) strings.emplace_back(s);
  return it->second;
}

int StringPool::find(std::string_view s) const {
  const auto it = number.find(std::string(s));
  return it == number.end() ? -1 : it->second;
}

std::string program_bytes(std::string_view cp866, bool utf8) {
  if (!utf8) return std::string(cp866);
  std::string out;
  out.reserve(cp866.size() * 2);
  for (char ch : cp866) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out += ch;
      continue;
    }
    const encoding::Utf8Form& form = encoding::cp866_utf8_form(b);
    out.append(form.bytes, form.length);
  }
  return out;
}

namespace {

constexpr int64_t kModulus = 536870909;

int64_t step(int64_t h, int64_t x) { return (2 * h + x) % kModulus; }

// The checksum of a program without a pool, from its double-quoted strings
// of other than one character in the order they are written: from 271828,
// every character c (its code in code page 866) makes h (2h + c).
int64_t strings_checksum(const Collection& c, const std::vector<Token>& program) {
  int64_t h = 271828;
  for (const Token& t : program) {
    if (t.kind != Kind::double_quoted || t.extra == 1) continue;
    for (char ch : c.text(t)) h = step(h, static_cast<unsigned char>(ch));
  }
  return h;
}

}  // namespace

PoolFile make_pool_file(const StringPool& pool, bool utf8) {
  PoolFile f;
  int64_t h = 271828;
  for (const std::string& s : pool.strings) {
    const std::string bytes = program_bytes(s, utf8);
    const size_t n = bytes.size();
    f.bytes += static_cast<char>('0' + n / 10 % 10);
    f.bytes += static_cast<char>('0' + n % 10);
    f.bytes += bytes;
    f.bytes += '\n';
    h = step(h, static_cast<int64_t>(n));
    for (char ch : bytes) h = step(h, static_cast<unsigned char>(ch));
  }
  std::string digits = std::to_string(h);
  f.bytes += '*' + std::string(9 - digits.size(), '0') + digits + '\n';
  f.checksum = h;
  return f;
}

void resolve_strings(const Collection& c, int64_t pool_checksum, std::vector<Token>& program) {
  const int64_t checksum = c.pool_program ? pool_checksum : strings_checksum(c, program);
  for (Token& t : program) {
    if (t.kind == Kind::checksum) {
      t = Token{Kind::number, t.spaces, static_cast<uint32_t>(checksum), 0, t.origin, t.use};
    } else if (t.kind == Kind::double_quoted) {
      const std::string_view s = c.text(t);
      if (s.size() == 1) t = Token{Kind::number, t.spaces, static_cast<unsigned char>(s[0]), 0, t.origin, t.use};
      else if (c.pool_program) t = Token{Kind::number, t.spaces, static_cast<uint32_t>(c.strings.find(s)), 0, t.origin, t.use};
    }
  }
}

}  // namespace program
