#include "html/touching.h"

#include <string_view>

namespace html {
namespace {

constexpr std::string_view kOpen = "<math>", kClose = "</math>";
constexpr std::string_view kSpanOpen = "<span class=\"nobr\">", kSpanClose = "</span>";

// The code point of the UTF-8 character at i.
char32_t code_point(const std::string& s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(k < s.size() ? s[k] : 0); };
  const unsigned c = b(i);
  if (c < 0x80) return c;
  if (c < 0xE0) return ((c & 0x1F) << 6) | (b(i + 1) & 0x3F);
  if (c < 0xF0) return ((c & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
  return ((c & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) | (b(i + 3) & 0x3F);
}

// Spaces, and the marks of links still to be resolved: no text.
bool is_space(char32_t c) {
  return c <= ' ' || c == 0xA0 || (c >= 0x2000 && c <= 0x200B) || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Where the character of text that ends at `end` begins (an entity such
// as "&quot;" is one), or npos when there is none: a tag, a space.
size_t text_before(const std::string& s, size_t from, size_t end) {
  if (end <= from || s[end - 1] == '>') return std::string::npos;
  size_t start = end - 1;
  if (s[start] == ';') {
    const size_t amp = s.rfind('&', start);
    if (amp != std::string::npos && amp >= from && start - amp <= 8) return amp;
  }
  while (start > from && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  return is_space(code_point(s, start)) ? std::string::npos : start;
}

// Where the character of text that begins at `start` ends, or npos.
size_t text_after(const std::string& s, size_t start) {
  if (start >= s.size() || s[start] == '<') return std::string::npos;
  if (is_space(code_point(s, start))) return std::string::npos;
  if (s[start] == '&') {
    const size_t semi = s.find(';', start);
    if (semi != std::string::npos && semi - start <= 8) return semi + 1;
  }
  size_t end = start + 1;
  while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;
  return end;
}

// Where the formula that begins at `at` ends (formulas may stand inside
// the text of a display), or npos.
size_t formula_end(const std::string& s, size_t at) {
  int depth = 0;
  for (size_t i = at;;) {
    const size_t open = s.find("<math", i), close = s.find(kClose, i);
    if (close == std::string::npos) return std::string::npos;
    if (open < close) {
      ++depth;
      i = open + 1;
    } else {
      i = close + kClose.size();
      if (--depth == 0) return i;
    }
  }
}

}  // namespace

void keep_touching_text(std::string& html, size_t from) {
  std::string out;       // html from `from` on, as it becomes (once there is a change)
  size_t copied = from;  // html before this is in out
  for (size_t at = html.find("<math", from); at != std::string::npos; at = html.find("<math", at)) {
    const size_t first_end = formula_end(html, at);
    if (first_end == std::string::npos) break;
    if (html.compare(at, kOpen.size(), kOpen) != 0) {  // a display: passed over whole
      at = first_end;
      continue;
    }
    // the formula's parts, side by side: [start, first_end) ... [last, end)
    const size_t start = at;
    size_t last = start, end = first_end;
    while (html.compare(end, kOpen.size(), kOpen) == 0) {
      const size_t part_end = formula_end(html, end);
      if (part_end == std::string::npos) break;
      last = end;
      end = part_end;
    }
    const size_t before = text_before(html, copied, start);
    const size_t after = text_after(html, end);
    at = end;
    if (before == std::string::npos && after == std::string::npos) continue;
    const auto keep = [&](size_t a, size_t b) {
      out += kSpanOpen;
      out.append(html, a, b - a);
      out += kSpanClose;
    };
    out.append(html, copied, (before != std::string::npos ? before : start) - copied);
    if (before != std::string::npos && after != std::string::npos && last == start) {
      keep(before, after);
    } else {
      size_t middle = start;
      if (before != std::string::npos) {
        keep(before, first_end);
        middle = first_end;
      }
      if (after != std::string::npos) {
        out.append(html, middle, last - middle);
        keep(last, after);
      } else {
        out.append(html, middle, end - middle);
      }
    }
    copied = after != std::string::npos ? after : end;
  }
  if (copied == from) return;
  out.append(html, copied, std::string::npos);
  html.resize(from);
  html += out;
}

}  // namespace html
