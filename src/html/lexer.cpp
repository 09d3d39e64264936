#include "html/lexer.h"

#include <array>

#include "encoding/encoding.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace html {
namespace {

// What each byte can be: a letter (of a control word), a run byte (letters
// and digits), a blank, a character token of its own.  Bytes from 0x80 on
// are parts of letters.
enum ByteClass : uint8_t { kLetter = 1, kRun = 2, kBlank = 4, kCharacter = 8 };

constexpr std::array<uint8_t, 256> make_classes() {
  std::array<uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    uint8_t k = 0;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80) k |= kLetter | kRun;
    if (c >= '0' && c <= '9') k |= kRun;
    if (c == ' ' || c == '\t') k |= kBlank;
    if (k == 0 && c != '\n' && c != '%' && c != '{' && c != '}' && c != '$' && c != '~' && c != '\\')
      k |= kCharacter;
    classes[c] = k;
  }
  return classes;
}

constexpr std::array<uint8_t, 256> kClasses = make_classes();

inline bool is_run_byte(char c) { return kClasses[static_cast<unsigned char>(c)] & kRun; }
inline bool is_letter_byte(char c) { return kClasses[static_cast<unsigned char>(c)] & kLetter; }
inline bool is_blank(char c) { return kClasses[static_cast<unsigned char>(c)] & kBlank; }
inline bool is_character(char c) { return kClasses[static_cast<unsigned char>(c)] & kCharacter; }

// The length of the UTF-8 character that starts with byte c.
size_t char_length(unsigned char c) {
  if (c < 0xC0) return 1;
  if (c < 0xE0) return 2;
  if (c < 0xF0) return 3;
  return 4;
}

#if defined(__SSE2__)
// Which of sixteen bytes are run bytes: a byte from 0x80 on has its sign
// set; a digit or a letter (either case) lies in a range, checked as a
// signed compare after a shift that moves the range's start to -128.
inline __m128i run_bytes(__m128i x) {
  const __m128i digit_shift = _mm_set1_epi8(static_cast<char>(0x80 - '0'));
  const __m128i digit_limit = _mm_set1_epi8(static_cast<char>(-128 + 10));
  const __m128i lower = _mm_set1_epi8(0x20);
  const __m128i letter_shift = _mm_set1_epi8(static_cast<char>(0x80 - 'a'));
  const __m128i letter_limit = _mm_set1_epi8(static_cast<char>(-128 + 26));
  const __m128i digit = _mm_cmplt_epi8(_mm_add_epi8(x, digit_shift), digit_limit);
  const __m128i letter = _mm_cmplt_epi8(_mm_add_epi8(_mm_or_si128(x, lower), letter_shift), letter_limit);
  return _mm_or_si128(x, _mm_or_si128(digit, letter));
}

inline __m128i load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
#endif

// The first position from pos on that holds no run byte.
size_t skip_run_bytes(const char* data, size_t pos, size_t size) {
#if defined(__SSE2__)
  while (pos + 16 <= size) {
    const unsigned run = static_cast<unsigned>(_mm_movemask_epi8(run_bytes(load16(data + pos))));
    if (run != 0xFFFF) return pos + static_cast<size_t>(__builtin_ctz(~run));
    pos += 16;
  }
#endif
  while (pos < size && is_run_byte(data[pos])) ++pos;
  return pos;
}

// The first position from pos on that holds neither a run byte nor a
// blank before one.
size_t skip_words(const char* data, size_t pos, size_t size) {
#if defined(__SSE2__)
  const __m128i blank = _mm_set1_epi8(' ');
  while (pos + 17 <= size) {
    const __m128i x = load16(data + pos);
    const __m128i words = _mm_or_si128(run_bytes(x), _mm_and_si128(_mm_cmpeq_epi8(x, blank), run_bytes(load16(data + pos + 1))));
    const unsigned word = static_cast<unsigned>(_mm_movemask_epi8(words));
    if (word != 0xFFFF) return pos + static_cast<size_t>(__builtin_ctz(~word));
    pos += 16;
  }
#endif
  for (; pos < size; ++pos) {
    if (is_run_byte(data[pos])) continue;
    if (data[pos] == ' ' && pos + 1 < size && is_run_byte(data[pos + 1])) continue;
    break;
  }
  return pos;
}

#if defined(__SSE2__)
// The first position from pos on where plain text cannot simply go on,
// sixty-four bytes at a time with AVX-512: a byte goes on when the table
// says it passes on its own (bytes from 0x80 on always do), and a blank
// when the byte after it is neither a blank nor a line end.  Stops early
// near the end; the caller's scan goes on from where it stops.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) size_t skip_plain_wide(const char* data, size_t pos,
                                                                               size_t size, const uint8_t* table) {
  const __m512i low = _mm512_load_si512(table);
  const __m512i high = _mm512_load_si512(table + 64);
  const __m512i alone_bit = _mm512_set1_epi8(1), blank_bit = _mm512_set1_epi8(2);
  while (pos + 65 <= size) {
    const __m512i x = _mm512_loadu_si512(data + pos);
    const __m512i next = _mm512_loadu_si512(data + pos + 1);
    const uint64_t alone =
        _mm512_test_epi8_mask(_mm512_permutex2var_epi8(low, x, high), alone_bit) | _mm512_movepi8_mask(x);
    const uint64_t next_blank =
        _mm512_test_epi8_mask(_mm512_permutex2var_epi8(low, next, high), blank_bit) & ~_mm512_movepi8_mask(next);
    const uint64_t space = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(' '));
    const uint64_t goes_on = alone | (space & ~next_blank);
    if (goes_on != ~0ull) return pos + static_cast<size_t>(__builtin_ctzll(~goes_on));
    pos += 64;
  }
  return pos;
}
#endif

}  // namespace

// Positions are kept in locals and stored once: a member would be stored at
// every step, since the bytes read might be the member's own.
size_t Lexer::skip_blanks(size_t pos) const {
  const char* data = text_.data();
  const size_t size = text_.size();
  while (pos < size && is_blank(data[pos])) ++pos;
  return pos;
}

// A line end at pos: an empty line is a paragraph, any other one a blank.
void Lexer::line_end(size_t pos, Token& t) {
  const bool was_empty = line_start_;
  line_start_ = true;
  pos_ = skip_blanks(pos + 1);
  if (was_empty) {
    t = {TokenKind::paragraph, {}};
  } else {
    t = {TokenKind::space, " "};
  }
}

void Lexer::next(Token& t) {
  const char* data = text_.data();
  const size_t size = text_.size();
  size_t pos = pos_;
  for (;;) {
    if (line_start_) pos = skip_blanks(pos);
    if (pos >= size) {
      pos_ = pos;
      t = {};
      return;
    }
    const size_t start = pos;
    const unsigned char c = static_cast<unsigned char>(data[pos]);
    switch (c) {
      case '\n':
        return line_end(pos, t);
      case '%':  // a comment runs to the line end, which it swallows
        while (pos < size && data[pos] != '\n') ++pos;
        if (pos < size) ++pos;
        line_start_ = true;
        continue;
      case ' ':
      case '\t': {
        pos = skip_blanks(pos);
        if (pos < size && data[pos] == '\n') return line_end(pos, t);
        pos_ = pos;
        t = {TokenKind::space, " "};
        return;
      }
      default:
        break;
    }
    line_start_ = false;
    switch (c) {
      case '{': pos_ = pos + 1; t = {TokenKind::begin_group, std::string_view(data + start, 1)}; return;
      case '}': pos_ = pos + 1; t = {TokenKind::end_group, std::string_view(data + start, 1)}; return;
      case '$': pos_ = pos + 1; t = {TokenKind::math_shift, std::string_view(data + start, 1)}; return;
      case '~': pos_ = pos + 1; t = {TokenKind::tie, std::string_view(data + start, 1)}; return;
      case '\\': {
        ++pos;
        if (pos >= size) {
          pos_ = pos;
          t = {TokenKind::control, {}};
          return;
        }
        const unsigned char d = static_cast<unsigned char>(data[pos]);
        if (d == '\n') {  // a backslash at the end of a line: a control space
          t = {TokenKind::control, " "};
          line_start_ = true;
          pos_ = pos + 1;
          return;
        }
        if (!is_letter_byte(data[pos])) {  // a control symbol: one character
          size_t n = char_length(d);
          if (pos + n > size) n = size - pos;
          t = {TokenKind::control, std::string_view(data + pos, n)};
          pos += n;
          if (d == ' ') pos = skip_blanks(pos);
          pos_ = pos;
          return;
        }
        while (pos < size && is_letter_byte(data[pos])) ++pos;
        t = {TokenKind::control, std::string_view(data + start + 1, pos - start - 1)};
        pos = skip_blanks(pos);  // blanks after a control word are not text; a
        if (pos < size && data[pos] == '\n') {  // line end there is dropped too
          line_start_ = true;
          pos = skip_blanks(pos + 1);
          // the next line may be empty: then it still makes a paragraph
        }
        pos_ = pos;
        return;
      }
      default:
        break;
    }
    if (is_run_byte(data[pos])) {
      pos = pos + 1;
      for (;;) {
        pos = skip_run_bytes(data, pos, size);
        // one blank between two words stays inside the run
        if (pos + 1 < size && data[pos] == ' ' && is_run_byte(data[pos + 1])) {
          pos += 2;
          continue;
        }
        break;
      }
      pos_ = pos;
      t = {TokenKind::run, std::string_view(data + start, pos - start)};
      return;
    }
    pos_ = pos + 1;
    t = {TokenKind::character, std::string_view(data + start, 1)};
    return;
  }
}

PlainText Lexer::plain_text(const bool (&plain)[256]) {
  if (line_start_) return {};
  const char* data = text_.data();
  const size_t size = text_.size();
  auto is_plain_character = [&](char c) { return is_character(c) && plain[static_cast<unsigned char>(c)]; };
  const size_t start = pos_;
  size_t pos = start;
#if defined(__SSE2__)
  const bool wide = encoding::simd_level() == encoding::Simd::avx512;
  if (wide && wide_for_ != plain) {
    for (int c = 0; c < 128; ++c)
      wide_table_[c] = static_cast<uint8_t>((is_run_byte(static_cast<char>(c)) || is_plain_character(static_cast<char>(c))) |
                                            ((is_blank(static_cast<char>(c)) || c == '\n') << 1));
    wide_for_ = plain;
  }
#endif
  for (;;) {
#if defined(__SSE2__)
    if (wide) pos = skip_plain_wide(data, pos, size, wide_table_);
#endif
    pos = skip_words(data, pos, size);
    if (pos >= size) break;
    const char c = data[pos];
    if (is_plain_character(c)) {
      ++pos;
      continue;
    }
    // a blank or a line end that gives a space token of its own: one
    // followed by anything but a blank or a line end (whatever token that
    // byte begins, it is the same at the start of a line as inside one)
    if ((c == ' ' || c == '\n') && pos + 1 < size && !is_blank(data[pos + 1]) && data[pos + 1] != '\n') {
      if (c == ' ') {
        ++pos;
        continue;
      }
      pos_ = pos + 1;
      return {std::string_view(data + start, pos - start), true};
    }
    break;
  }
  pos_ = pos;
  return {std::string_view(data + start, pos - start), false};
}

}  // namespace html
