// Numeric macros ("@d NAME = EXPRESSION"): numbers, "@'" and "@"" constants,
// one-character double-quoted strings and other numeric macros, joined by
// "+" and "-"; in a pool program a longer string is its pool number.  A
// macro whose value is one longer string stands for that string (its pool
// number, or without a pool the Pascal string).  Each is computed once, after the whole source is read, so a
// macro may use one defined after it; the order of computing is kept on an
// explicit stack.
#include <cstdint>

#include "program/program.h"

namespace program {
namespace {

// Sums the text of numeric macros depth first, without recursion. A step holds one macro's partial
// sum; an operand naming a macro still waiting pushes a step for it, and when that step ends its
// value is added to the step beneath, which then moves on. A macro is computing from push to pop,
// so meeting one in that state means a cycle. A macro gets at most one diagnostic, and its value
// is then 0.
enum class State : uint8_t { waiting, computing, done };

// The range is symmetric, so -2147483648 is refused although int32_t could hold it.
constexpr int64_t kLargest = INT32_MAX;

Diagnostic error(const Collection& c, const Macro& m, const char* text) {
  Diagnostic x;
  x.text = text;
  x.name = c.names[static_cast<size_t>(m.name)];
  x.at(Place{.line = m.line, .change_file = m.change_file, .module = m.module});
  return x;
}

}  // namespace

void compute_numeric_macros(Collection& c, Diagnostics& d) {
  std::vector<State> state(c.macros.size(), State::waiting);
  struct Step {
    int macro;
    size_t at;      // next token of its text
    int64_t sum;
    int sign;       // of the next operand: +1, -1, 0 when an operator is due
    bool bad;
  };
  std::vector<Step> stack;
  for (size_t k = 0; k < c.macros.size(); ++k) {
    Macro& m = c.macros[k];
    if (m.kind != MacroKind::numeric || m.body.size() != 1 || m.body[0].kind != Kind::double_quoted ||
        m.body[0].extra == 1)
      continue;
    m.string_value = true;
    m.value = c.pool_program ? c.strings.find(c.text(m.body[0])) : 0;
    state[k] = State::done;
  }
  for (size_t first = 0; first < c.macros.size(); ++first) {
    if (c.macros[first].kind != MacroKind::numeric || state[first] != State::waiting) continue;
    stack.push_back(Step{static_cast<int>(first), 0, 0, 1, false});
    state[first] = State::computing;
    while (!stack.empty()) {
      Step& s = stack.back();
      Macro& m = c.macros[static_cast<size_t>(s.macro)];
      if (s.at == m.body.size()) {
        if (s.sign != 0 && !s.bad) {
          d.push_back(error(c, m, m.body.empty() ? "! Числовой макрос без значения: " : "! Выражение не закончено: "));
          s.bad = true;
        }
        m.value = static_cast<int32_t>(s.bad ? 0 : s.sum);
        state[static_cast<size_t>(s.macro)] = State::done;
        const int64_t value = m.value;
        stack.pop_back();
        if (!stack.empty()) {
          Step& caller = stack.back();
          caller.sum += caller.sign * value;
          caller.sign = 0;
          ++caller.at;
          if (caller.sum > kLargest || caller.sum < -kLargest) {
            if (!caller.bad) d.push_back(error(c, c.macros[static_cast<size_t>(caller.macro)], "! Число слишком велико в макросе "));
            caller.bad = true;
            caller.sum = 0;
          }
        }
        continue;
      }
      const Token& t = m.body[s.at];
      int64_t operand = 0;
      bool is_operand = false;
      std::string_view text;
      if (t.kind == Kind::text) text = c.text(t);
      if (t.kind == Kind::text && (text == "+" || text == "-")) {
        if (s.sign == 0) s.sign = text == "+" ? 1 : -1;
        else if (text == "-") s.sign = -s.sign;
        ++s.at;
        continue;
      }
      if (s.sign == 0) {
        if (!s.bad) d.push_back(error(c, m, "! Нужен знак + или - в макросе "));
        s.bad = true;
        ++s.at;
        continue;
      }
      if (t.kind == Kind::number) {
        operand = static_cast<int32_t>(t.value);
        is_operand = true;
      } else if (t.kind == Kind::text && !text.empty() && text[0] >= '0' && text[0] <= '9') {
        is_operand = true;
        for (char ch : text) {
          if (ch < '0' || ch > '9') is_operand = false;
          else if (operand <= kLargest) operand = operand * 10 + (ch - '0');
        }
      } else if (t.kind == Kind::double_quoted && t.extra == 1) {
        operand = static_cast<unsigned char>(c.pool[t.value]);
        is_operand = true;
      } else if (t.kind == Kind::double_quoted && c.pool_program) {
        operand = c.strings.find(c.text(t));
        is_operand = true;
      } else if (t.kind == Kind::identifier && c.macro_of[t.value] >= 0 &&
                 c.macros[static_cast<size_t>(c.macro_of[t.value])].kind == MacroKind::numeric &&
                 (c.pool_program || !c.macros[static_cast<size_t>(c.macro_of[t.value])].string_value)) {
        const int other = c.macro_of[t.value];
        if (state[static_cast<size_t>(other)] == State::done) {
          operand = c.macros[static_cast<size_t>(other)].value;
          is_operand = true;
        } else if (state[static_cast<size_t>(other)] == State::computing) {
          if (!s.bad) d.push_back(error(c, m, "! Числовой макрос зависит сам от себя: "));
          s.bad = true;
          ++s.at;
          continue;
        } else {
          state[static_cast<size_t>(other)] = State::computing;
          stack.push_back(Step{other, 0, 0, 1, false});
          continue;  // comes back to this operand when it is done
        }
      }
      if (!is_operand) {
        if (!s.bad) d.push_back(error(c, m, "! Не число в числовом макросе "));
        s.bad = true;
        ++s.at;
        continue;
      }
      s.sum += s.sign * operand;
      s.sign = 0;
      ++s.at;
      if (s.sum > kLargest || s.sum < -kLargest || operand > kLargest) {
        if (!s.bad) d.push_back(error(c, m, "! Число слишком велико в макросе "));
        s.bad = true;
        s.sum = 0;
      }
    }
  }
}

}  // namespace program
