#include "html/lexer.h"

namespace html {
namespace {

bool is_run_byte(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

bool is_letter_byte(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80; }

// The length of the UTF-8 character that starts with byte c.
size_t char_length(unsigned char c) {
  if (c < 0xC0) return 1;
  if (c < 0xE0) return 2;
  if (c < 0xF0) return 3;
  return 4;
}

}  // namespace

void Lexer::skip_blanks() {
  while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
}

// A line end: an empty line is a paragraph, any other one a blank.
Token Lexer::line_end() {
  ++pos_;
  bool was_empty = line_start_;
  line_start_ = true;
  skip_blanks();
  if (was_empty) return {TokenKind::paragraph, {}};
  return {TokenKind::space, " "};
}

Token Lexer::next() {
  for (;;) {
    if (line_start_) skip_blanks();
    if (pos_ >= text_.size()) return {};
    const size_t start = pos_;
    const unsigned char c = static_cast<unsigned char>(text_[pos_]);
    switch (c) {
      case '\n':
        return line_end();
      case '%':  // a comment runs to the line end, which it swallows
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
        if (pos_ < text_.size()) ++pos_;
        line_start_ = true;
        continue;
      case ' ':
      case '\t': {
        skip_blanks();
        if (pos_ < text_.size() && text_[pos_] == '\n') return line_end();
        return {TokenKind::space, " "};
      }
      default:
        break;
    }
    line_start_ = false;
    switch (c) {
      case '{': ++pos_; return {TokenKind::begin_group, text_.substr(start, 1)};
      case '}': ++pos_; return {TokenKind::end_group, text_.substr(start, 1)};
      case '$': ++pos_; return {TokenKind::math_shift, text_.substr(start, 1)};
      case '~': ++pos_; return {TokenKind::tie, text_.substr(start, 1)};
      case '\\': {
        ++pos_;
        if (pos_ >= text_.size()) return {TokenKind::control, {}};
        const unsigned char d = static_cast<unsigned char>(text_[pos_]);
        if (!is_letter_byte(d)) {  // a control symbol: one character
          size_t n = char_length(d);
          if (pos_ + n > text_.size()) n = text_.size() - pos_;
          Token t{TokenKind::control, text_.substr(pos_, n)};
          pos_ += n;
          if (d == ' ') skip_blanks();
          return t;
        }
        while (pos_ < text_.size() && is_letter_byte(static_cast<unsigned char>(text_[pos_]))) ++pos_;
        Token t{TokenKind::control, text_.substr(start + 1, pos_ - start - 1)};
        skip_blanks();  // blanks after a control word are not text; a line end
        if (pos_ < text_.size() && text_[pos_] == '\n') {  // there is dropped too
          ++pos_;
          line_start_ = true;
          skip_blanks();
          if (pos_ < text_.size() && text_[pos_] == '\n') line_start_ = true;
          // the next line may be empty: then it still makes a paragraph
        }
        return t;
      }
      default:
        break;
    }
    if (is_run_byte(c)) {
      // a local position: a member would be stored at every step, since the
      // bytes read might be the member's own
      const char* data = text_.data();
      const size_t size = text_.size();
      size_t pos = pos_ + 1;
      for (;;) {
        while (pos < size && is_run_byte(static_cast<unsigned char>(data[pos]))) ++pos;
        // one blank between two words stays inside the run
        if (pos + 1 < size && data[pos] == ' ' && is_run_byte(static_cast<unsigned char>(data[pos + 1]))) {
          pos += 2;
          continue;
        }
        break;
      }
      pos_ = pos;
      return {TokenKind::run, text_.substr(start, pos_ - start)};
    }
    ++pos_;
    return {TokenKind::character, text_.substr(start, 1)};
  }
}

}  // namespace html
