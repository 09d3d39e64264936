// A document's text as the server keeps it: UTF-8, split into lines, with
// the conversions between the protocol's positions (lines from 0, columns
// in UTF-16 code units) and the engine's (lines from 1, columns in
// characters).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lsp {

class Text {
 public:
  Text() = default;
  explicit Text(std::string text);

  const std::string& str() const { return text_; }
  int line_count() const { return static_cast<int>(starts_.size()); }
  // The line (from 0) without its end; empty past the last.
  std::string_view line(int n) const;
  // A column in UTF-16 units of line n from a count of characters, and back
  // (both clamped to the line).
  int utf16_column(int n, int characters) const;
  int character_column(int n, int utf16) const;
  // The byte offset of a protocol position (clamped to the text).
  size_t offset(int line, int utf16) const;

 private:
  std::string text_;
  std::vector<size_t> starts_;  // of each line
};

// Applies one change of the protocol (a range and its new text; the whole
// text when there is no range) to a text.
std::string apply_change(const Text& text, bool has_range, int from_line, int from_column, int to_line,
                         int to_column, std::string_view replacement);

}  // namespace lsp
