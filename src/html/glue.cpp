// Horizontal glue with a plain amount: "\hskip-1em", "\kern 3pt" in text,
// and the "\tabskip" between the columns of an alignment.
#include <cstdio>
#include <cstdlib>

#include "html/renderer_common.h"
#include "html/renderer.h"

namespace html {
namespace {

// A unit and what one of it is in CSS: the em and ex as they are, absolute
// units as they are, points and their kin in ems of a 10-point font.
struct Unit {
  std::string_view name;
  double factor;
  std::string_view css;
};
constexpr Unit kUnits[] = {
  {"em", 1, "em"},        {"ex", 1, "ex"},        {"pt", 0.1, "em"},   {"bp", 0.1004, "em"},
  {"dd", 0.107, "em"},    {"pc", 1.2, "em"},      {"cc", 1.284, "em"}, {"mu", 1.0 / 18, "em"},
  {"in", 1, "in"},        {"cm", 1, "cm"},        {"mm", 1, "mm"},
};

}  // namespace

// The amount at the head of the value that comes next ("-1em", "1.5 pt
// plus 1fil", "= 3pt") as a CSS length; the tokens stay to be read.
// Empty for a value that is no plain amount (a register, "\hss"), for a
// stretch alone ("0pt plus 1fil") and for a unit of no width (sp).
std::string Renderer::peek_length(bool assignment) {
  std::vector<Token> read;
  auto take = [&] {
    read.push_back(in_.next_raw());
    return read.back();
  };
  Token t = take();
  while (t.kind == TokenKind::space) t = take();
  if (assignment && t.is_char('=')) {
    t = take();
    while (t.kind == TokenKind::space) t = take();
  }
  // signs, digits and the point in tokens of their own, then the run
  // with the unit: "-", "1", ".", "5em plus 1fil"
  bool negative = false;
  std::string number;
  std::string_view unit;
  for (;; t = take()) {
    if ((t.is_char('-') || t.is_char('+')) && number.empty()) {
      negative ^= t.is_char('-');
    } else if (t.is_char('.') || t.is_char(',')) {
      number += '.';
    } else if (t.kind == TokenKind::run) {
      size_t k = 0;
      for (; k < t.text.size() && ((t.text[k] >= '0' && t.text[k] <= '9') || t.text[k] == '.' || t.text[k] == ','); ++k)
        number += t.text[k] == ',' ? '.' : t.text[k];
      if (k == t.text.size()) continue;  // digits alone: a point or the unit follows
      std::string_view rest = t.text.substr(k);
      while (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
      unit = rest.substr(0, 2);
      break;
    } else {
      break;
    }
  }
  for (size_t i = read.size(); i-- > 0;) in_.unread_raw(read[i]);
  if (number.empty()) return {};
  const double amount = std::strtod(number.c_str(), nullptr);
  for (const Unit& u : kUnits) {
    if (u.name != unit) continue;
    const double value = (negative ? -amount : amount) * u.factor;
    if (value == 0) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return std::string(text) + std::string(u.css);
  }
  return {};
}

}  // namespace html
