/*
 * Converts between character counts, UTF-16 columns and byte offsets in a UTF-8 text, and applies
 * one edit to it. The constructor records where the lines begin, line() cuts a line out by that
 * table, and the column and offset functions walk the line with step(), a character at a time. An
 * edit turns both ends of its range into byte offsets and returns a new string, leaving the Text
 * as it was.
 */
#include "lsp/text.h"

#include "encoding/encoding.h"

namespace lsp {

namespace {

// One character's length in bytes at p (a byte that is no UTF-8 counts as
// one character) and its length in UTF-16 units.
int step(std::string_view s, size_t at, int* units) {
  char32_t cp = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(s.data()) + at;
  int n = encoding::decode_utf8(p, reinterpret_cast<const uint8_t*>(s.data()) + s.size(), cp);
  // Advancing at least one byte is what ends the loops that walk a line; a bad byte counts as one
  // unit.
  if (n <= 0) n = 1, cp = 0xFFFD;
  *units = cp >= 0x10000 ? 2 : 1;
  return n;
}

}  // namespace

Text::Text(std::string text) : text_(std::move(text)) {
  starts_.push_back(0);
  for (size_t k = 0; k < text_.size(); ++k)
    if (text_[k] == '\n') starts_.push_back(k + 1);
}

std::string_view Text::line(int n) const {
  if (n < 0 || n >= line_count()) return {};
  const size_t from = starts_[static_cast<size_t>(n)];
  // The next line's start less one is this line's '\n'; the last line has none and runs to the end
  // of the text.
  size_t to = n + 1 < line_count() ? starts_[static_cast<size_t>(n) + 1] - 1 : text_.size();
  if (to > from && text_[to - 1] == '\r') --to;
  return std::string_view(text_).substr(from, to - from);
}

int Text::utf16_column(int n, int characters) const {
  const std::string_view s = line(n);
  int units = 0;
  size_t at = 0;
  for (int c = 0; c < characters && at < s.size(); ++c) {
    int u = 0;
    at += static_cast<size_t>(step(s, at, &u));
    units += u;
  }
  return units;
}

int Text::character_column(int n, int utf16) const {
  const std::string_view s = line(n);
  int units = 0, characters = 0;
  size_t at = 0;
  // A column in the middle of a surrogate pair rounds up: before a character above U+FFFF, columns
  // 1 and 2 both give 1.
  while (at < s.size() && units < utf16) {
    int u = 0;
    at += static_cast<size_t>(step(s, at, &u));
    units += u;
    ++characters;
  }
  return characters;
}

size_t Text::offset(int n, int utf16) const {
  if (n < 0) return 0;
  if (n >= line_count()) return text_.size();
  const std::string_view s = line(n);
  int units = 0;
  size_t at = 0;
  while (at < s.size() && units < utf16) {
    int u = 0;
    at += static_cast<size_t>(step(s, at, &u));
    units += u;
  }
  return starts_[static_cast<size_t>(n)] + at;
}

std::string apply_change(const Text& text, bool has_range, int from_line, int from_column, int to_line,
                         int to_column, std::string_view replacement) {
  if (!has_range) return std::string(replacement);
  size_t from = text.offset(from_line, from_column);
  size_t to = text.offset(to_line, to_column);
  // A reversed range is put in order, or the unsigned to - from would wrap.
  if (to < from) std::swap(from, to);
  std::string s = text.str();
  s.replace(from, to - from, replacement);
  return s;
}

}  // namespace lsp
