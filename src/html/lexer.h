// Splits document text into the units the renderer works with: control
// sequences, groups, math shifts, spaces, empty lines and runs of ordinary
// text.  The text is UTF-8 without control characters (see document.h).
#pragma once

#include <cstdint>
#include <string_view>

namespace html {

struct Rule;

enum class TokenKind : uint8_t {
  end,          // the text is used up
  control,      // "\name" or "\x": text holds the name without the backslash
  run,          // letters, digits and single blanks between them
  character,    // any other single character
  begin_group,  // "{"
  end_group,    // "}"
  math_shift,   // "$"
  space,        // blanks and a line end, collapsed into one
  paragraph,    // an empty line
  tie,          // "~"
  parameter,    // "#1".."#9" in the body of a definition: text holds the digit
};

struct Token {
  Token() = default;
  Token(TokenKind k, std::string_view t) : kind(k), text(t) {}

  TokenKind kind = TokenKind::end;
  // the token comes from the text of a macro, not the document's own text
  bool expanded = false;
  std::string_view text;
  // For a control sequence, its meanings in prose and in Pascal (set by the
  // token stream; null when unknown).
  const Rule* text_rule = nullptr;
  const Rule* pascal_rule = nullptr;

  const Rule* rule(bool pascal) const { return pascal ? pascal_rule : text_rule; }
  bool is_control(std::string_view name) const { return kind == TokenKind::control && text == name; }
  bool is_char(char c) const { return kind == TokenKind::character && text.size() == 1 && text[0] == c; }
};

// Plain text (see Lexer::plain_text).  It goes on when it ends at a line
// end that stands for a blank (read with it, and followed by neither a
// blank nor another line end): more plain text may follow on the next
// line.
struct PlainText {
  std::string_view text;
  bool goes_on = false;
};

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}
  // Reads the next token into t.
  void next(Token& t);

  // Text that the tokens from here on would give as runs, single blanks
  // and characters for which plain[c] holds, up to the end of its line or
  // the first byte that would give anything else: a blank in it is never
  // followed by another blank or a line end, nor is the line end that ends
  // it.  Reads past it; empty, reading nothing, at the start of a line.
  PlainText plain_text(const bool (&plain)[256]);

 private:
  std::string_view text_;
  size_t pos_ = 0;
  bool line_start_ = true;  // only blanks so far on this line

  // For the widest scan of plain text: for each byte below 128, bit 0 when
  // it passes on its own (a run byte, a plain character), bit 1 when it is
  // a blank or a line end; made for the table `wide_for_`.
  const bool* wide_for_ = nullptr;
  alignas(64) uint8_t wide_table_[128] = {};

  size_t skip_blanks(size_t pos) const;
  void line_end(size_t pos, Token& t);
};

// The length in bytes of the UTF-8 character that begins with byte c.
inline size_t utf8_length(unsigned char c) {
  if (c < 0xC0) return 1;
  if (c < 0xE0) return 2;
  if (c < 0xF0) return 3;
  return 4;
}

}  // namespace html
