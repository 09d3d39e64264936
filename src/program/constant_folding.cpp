// Constants folded: after expansion, a sum of integer constants (numbers,
// numeric macros, character codes, pool numbers) joined by "+" and "-" is
// written as one number, so that labels and case constants such as
// "main_loop+2" are plain numbers, as Pascal wants them.
//
// Pascal reads "a-2+3" as (a-2)+3 and "a*2+3" as (a*2)+3, and a sign before
// a term applies to the whole term.  So a run of constant terms is folded
// with the sign written before it: after an operand "x-2+3" becomes "x+1";
// where an expression begins ("(", ":=", "[", a keyword...) "-2+3" becomes
// "1".  A term is a product: it counts as constant only when all its
// factors are ("2*3+1" is 7), and a constant next to "*", "/", "div",
// "mod", "and" or "or" stays where it is ("x*2+3" keeps its "2").  A run
// that would leave the integers (overflow, division by zero, "mod" of a
// negative number) is written as it stands, and so is a run touched by "@&"
// or by verbatim text, whose meaning is not known here.
#include <cstdint>
#include <string_view>

#include "program/program.h"

namespace program {
namespace {

// What a token is to an expression.
enum class Role : uint8_t {
  constant,     // an integer constant
  plus,         // "+"
  minus,        // "-"
  times,        // "*", "div", "mod": folded when both sides are constant
  binds_left,   // "/", "and", "or", "xor", "shl", "shr", "not": takes the constant beside it
  operand,      // ends an operand: a name, ")", "]", "^", a string, a real number
  start,        // an expression may begin after it: "(", ",", ":", "=", a keyword...
  opaque,       // "@&" and verbatim text: no run touches it
  transparent,  // line breaks, comments, module boundaries: looked past
};

// Words with a role other than that of a name, as Pascal compares them.
struct Word {
  std::string_view word;
  Role role;
};
constexpr Word kWords[] = {
    {"div", Role::times},       {"mod", Role::times},       {"and", Role::binds_left},
    {"or", Role::binds_left},   {"xor", Role::binds_left},  {"shl", Role::binds_left},
    {"shr", Role::binds_left},  {"not", Role::binds_left},  {"if", Role::start},
    {"then", Role::start},      {"else", Role::start},      {"while", Role::start},
    {"do", Role::start},        {"repeat", Role::start},    {"until", Role::start},
    {"for", Role::start},       {"to", Role::start},        {"downto", Role::start},
    {"case", Role::start},      {"of", Role::start},        {"otherwise", Role::start},
    {"goto", Role::start},      {"label", Role::start},     {"const", Role::start},
    {"begin", Role::start},     {"with", Role::start},      {"in", Role::start},
};

bool same_word(std::string_view name, std::string_view word) {
  if (name.size() != word.size()) return false;
  for (size_t k = 0; k < name.size(); ++k) {
    char ch = name[k];
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
    if (ch != word[k]) return false;
  }
  return true;
}

constexpr int64_t kLargest = INT32_MAX;

class Folder {
 public:
  // Folds in place: what is written never overtakes what is read.
  Folder(const Collection& c, std::vector<Token>& in) : c_(c), in_(in) {
    // Each name's role, once.
    name_role_.assign(c.names.size(), Role::operand);
    for (size_t k = 0; k < c.names.size(); ++k)
      for (const Word& w : kWords)
        if (same_word(c.names[k], w.word)) name_role_[k] = w.role;
  }

  void run() {
    for (size_t i = 0; i < in_.size();) {
      const Role r = role(i);
      if (r == Role::constant || r == Role::plus || r == Role::minus) {
        if (const size_t end = fold_from(i); end != 0) {
          i = end;
          continue;
        }
      }
      in_[written_++] = in_[i];
      if (r != Role::transparent) before_ = r;
      ++i;
    }
    in_.resize(written_);
  }

 private:
  Role role(size_t i) const {
    if (i >= in_.size()) return Role::start;
    const Token& t = in_[i];
    switch (t.kind) {
      case Kind::number:
        return Role::constant;
      case Kind::identifier:
        return name_role_[t.value];
      case Kind::text:
        return text_role(c_.text(t));
      case Kind::single_quoted:
      case Kind::double_quoted:
        return Role::operand;
      case Kind::join:
      case Kind::verbatim:
        return Role::opaque;
      case Kind::line_break:
      case Kind::comment:
      case Kind::open_module:
      case Kind::part:
      case Kind::close_module:
      case Kind::meta_open:
      case Kind::meta_close:
      case Kind::force_line:
        return Role::transparent;
      default:
        return Role::start;
    }
  }

  static Role text_role(std::string_view s) {
    if (s.size() == 1) {
      switch (s[0]) {
        case '+': return Role::plus;
        case '-': return Role::minus;
        case '*': return Role::times;
        case '/': return Role::binds_left;
        case ')': case ']': case '^': return Role::operand;
        default: break;
      }
    }
    if (s.empty() || s[0] < '0' || s[0] > '9') return Role::start;
    // A real number's exponent is "1e" then "-5": what follows it is
    // part of the number.
    const char last = s.back();
    if (last == 'e' || last == 'E') return Role::opaque;
    int64_t v = 0;
    for (char ch : s) {
      if (ch < '0' || ch > '9') return Role::operand;
      v = v * 10 + (ch - '0');
      if (v > kLargest) return Role::operand;
    }
    return Role::constant;
  }

  int64_t value(size_t i) const {
    const Token& t = in_[i];
    if (t.kind == Kind::number) return static_cast<int32_t>(t.value);
    int64_t v = 0;
    for (char ch : c_.text(t)) v = v * 10 + (ch - '0');
    return v;
  }

  // A term from in_[i], a constant: false unless every factor is
  // constant and the products stay in the integers.
  struct Term {
    int64_t value = 0;
    size_t end = 0;
    bool product = false;
  };
  bool term(size_t i, Term& t) const {
    t.value = value(i);
    t.end = i + 1;
    while (role(t.end) == Role::times || role(t.end) == Role::binds_left) {
      if (role(t.end) != Role::times || role(t.end + 1) != Role::constant) return false;
      const int64_t b = value(t.end + 1);
      const Token& op = in_[t.end];
      if (op.kind == Kind::text) {
        t.value *= b;
      } else if (b == 0 || (same_word(c_.names[op.value], "mod") && (t.value < 0 || b < 0))) {
        return false;
      } else {
        t.value = same_word(c_.names[op.value], "div") ? t.value / b : t.value % b;
      }
      if (t.value > kLargest || t.value < -kLargest) return false;
      t.product = true;
      t.end += 2;
    }
    return true;
  }

  // Folds the run that begins at in_[i] (a sign or a constant), writes it
  // and returns where it ends; 0 when there is none to fold.
  size_t fold_from(size_t i) {
    bool after_operand = false;
    int64_t sign = 1;
    size_t at = i;
    if (role(i) != Role::constant) {
      if (before_ == Role::operand || before_ == Role::constant) after_operand = true;
      else if (before_ != Role::start) return 0;
      sign = role(i) == Role::minus ? -1 : 1;
      at = i + 1;
      if (role(at) != Role::constant) return 0;
    } else if (before_ != Role::start) {
      return 0;
    }
    Term t;
    if (!term(at, t)) return 0;
    int64_t total = sign * t.value;
    bool changed = t.product || in_[at].kind == Kind::number;
    size_t end = t.end;
    for (;;) {
      const Role r = role(end);
      if ((r != Role::plus && r != Role::minus) || role(end + 1) != Role::constant || !term(end + 1, t)) break;
      total += (r == Role::minus ? -1 : 1) * t.value;
      if (total > kLargest || total < -kLargest) return 0;
      changed = true;
      end = t.end;
    }
    if (!changed || role(end) == Role::opaque) return 0;
    Token folded{Kind::number, in_[i].spaces, static_cast<uint32_t>(static_cast<int32_t>(total)),
                 after_operand ? kSignedNumber : 0, in_[i].origin, in_[i].use};
    in_[written_++] = folded;
    before_ = Role::constant;
    return end;
  }

  const Collection& c_;
  std::vector<Token>& in_;
  size_t written_ = 0;  // tokens written, at the front of in_
  std::vector<Role> name_role_;
  Role before_ = Role::start;  // the last token written that is not transparent
};

}  // namespace

void fold_constants(const Collection& c, std::vector<Token>& program) {
  Folder f(c, program);
  f.run();
}

}  // namespace program
