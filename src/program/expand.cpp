// Expansion: the unnamed code parts in order, every module reference
// replaced by the code parts of that module and every macro by its text,
// rescanning: the text of a macro is read again together with what
// follows it, so a parametric macro at the end of a macro's text takes its
// argument from the text after the call.
//
// Every token carries the set of macros and modules whose expansion it
// came from (its hide set); a macro or module met again inside its own
// expansion is an error at once, and an argument keeps the hide set of
// the place it was written, so "f(f(x))" expands both.  The sources being
// read are an explicit stack, bounded, as are the tokens taken and the
// tokens written.
#include <algorithm>
#include <unordered_set>

#include "program/program.h"

namespace program {
namespace {

struct Held {
  Token token;
  int hide;
};

struct Frame {
  enum class Type : uint8_t { tokens, held, parts } type;
  // tokens: a list whose tokens all have the frame's hide set
  const Token* cur = nullptr;
  const Token* end = nullptr;
  // held: tokens with their own hide sets (index into the arena)
  size_t at = 0;
  int hide = 0;
  int first_spaces = -1;  // the blanks of the call, for the first token taken
  bool is_part = false;   // a module's code part: arguments do not reach past it
  int module = 0;         // the module number of the part being read
  uint32_t use = 0;       // a macro's text: the place of its outermost use
  // parts: the code parts of a module, one after the other
  const std::vector<CodePart>* parts = nullptr;
  size_t next_part = 0;
  int name = 0;  // the module name (0: the program's unnamed parts)
};

class Expander {
 public:
  Expander(const Collection& c, Diagnostics& d, const Limits& limits) : c_(c), d_(d), limits_(limits) {
    hide_.push_back({0, 0});
    reported_macro_.assign(c.macros.size(), false);
    const size_t tokens = 1024 + c.code.size();
    out_.reserve(std::min(tokens + tokens / 2, limits.max_tokens));
  }

  std::vector<Token> run() {
    Frame root;
    root.type = Frame::Type::parts;
    root.parts = &c_.unnamed;
    stack_.push_back(root);
    while (!stack_.empty() && !stopped_) {
      Frame& f = stack_.back();
      if (f.type == Frame::Type::parts) {
        if (f.next_part < f.parts->size()) {
          const CodePart& p = (*f.parts)[f.next_part++];
          write(Token{Kind::part, 0, static_cast<uint32_t>(p.module), static_cast<uint32_t>(f.name)});
          Frame t;
          t.type = Frame::Type::tokens;
          t.cur = c_.tokens(p).data();
          t.end = t.cur + p.size;
          t.hide = f.hide;
          t.is_part = true;
          t.module = p.module;
          push(t);
        } else {
          if (f.name != 0) write(Token{Kind::close_module});
          pop();
        }
        continue;
      }
      Held h;
      if (!take(f, h)) {
        pop();
        continue;
      }
      process(h);
    }
    return std::move(out_);
  }

 private:
  int add(int hide, int member) {
    hide_.push_back({hide, member});
    return static_cast<int>(hide_.size() - 1);
  }
  // Each member looked at counts as a step, so that the steps bound all
  // the work.
  bool contains(int hide, int member) {
    for (; hide != 0; hide = hide_[static_cast<size_t>(hide)].first) {
      ++steps_;
      if (hide_[static_cast<size_t>(hide)].second == member) return true;
    }
    return false;
  }

  void fatal(const char* what) {
    Diagnostic x;
    x.fatal = true;
    x.text = what;
    d_.push_back(x);
    stopped_ = true;
  }
  void push(const Frame& f) {
    if (stack_.size() >= limits_.max_depth) {
      fatal("! Простите, вместимость уровней вложенности превышена");
      return;
    }
    stack_.push_back(f);
  }
  void pop() {
    if (stack_.back().type == Frame::Type::held) arena_.pop_back();
    stack_.pop_back();
  }
  void write(const Token& t) {
    if (out_.size() >= limits_.max_tokens) {
      fatal("! Простите, вместимость лексем программы превышена");
      return;
    }
    out_.push_back(t);
  }

  // The next token of frame f; false when it has none left.
  bool take(Frame& f, Held& h) {
    if (++steps_ > limits_.max_steps) {
      fatal("! Простите, вместимость шагов раскрытия превышена");
      return false;
    }
    if (f.type == Frame::Type::tokens) {
      if (f.cur == f.end) return false;
      h = Held{*f.cur++, f.hide};
      if (f.use != 0) h.token.use = f.use;
    } else {
      const std::vector<Held>& v = arena_[static_cast<size_t>(f.hide)];
      if (f.at == v.size()) return false;
      h = v[f.at++];
    }
    if (f.first_spaces >= 0) {
      h.token.spaces = static_cast<uint16_t>(f.first_spaces);
      f.first_spaces = -1;
    }
    return true;
  }

  // The next token after a parametric macro's name, from whatever source
  // comes next, but not past the end of a module's code part.
  bool fetch(Held& h) {
    while (!stack_.empty() && !stopped_) {
      Frame& f = stack_.back();
      if (f.type == Frame::Type::parts) return false;
      if (take(f, h)) return true;
      if (f.is_part || stopped_) return false;
      pop();
    }
    return false;
  }

  int current_module() const {
    for (size_t k = stack_.size(); k-- > 0;)
      if (stack_[k].type != Frame::Type::parts && stack_[k].module != 0) return stack_[k].module;
    return 0;
  }

  void error(const char* text, std::string name, const Place& place, bool module_name = false) {
    Diagnostic x;
    x.text = text;
    x.name = std::move(name);
    x.at(place);
    x.module_name = module_name;
    d_.push_back(x);
  }

  // The use of a macro whose name is t: the outermost one, where t itself
  // came from a macro's text.
  static uint32_t outermost_use(const Token& t) { return t.use != 0 ? t.use : t.origin; }
  // Where the program text has t: its own place, or for a token of a
  // macro's text that macro's outermost use.
  const Place& written_at(const Token& t) const { return c_.places[outermost_use(t)]; }

  bool is_char(const Token& t, char ch) const {
    return t.kind == Kind::text && t.extra == 1 && c_.pool[t.value] == ch;
  }

  // Reads a token back in: a source of one token.
  void give_back(const Held& h) {
    arena_.push_back({h});
    Frame f;
    f.type = Frame::Type::held;
    f.hide = static_cast<int>(arena_.size() - 1);
    f.module = current_module();
    stack_.push_back(f);  // never deeper than the frame it came from
    stack_.back().hide = static_cast<int>(arena_.size() - 1);
  }

  void process(const Held& h);
  void expand_parametric(const Held& h, int m);

  const Collection& c_;
  Diagnostics& d_;
  const Limits& limits_;
  std::vector<std::pair<int, int>> hide_;  // (rest of the set, member): macros m + 1, modules -name
  std::vector<Frame> stack_;
  std::vector<std::vector<Held>> arena_;   // tokens of the held frames, a stack like them
  std::vector<Token> out_;
  std::vector<bool> reported_macro_;
  std::unordered_set<int> reported_module_;
  size_t steps_ = 0;
  bool stopped_ = false;
};

void Expander::process(const Held& h) {
  const Token& t = h.token;
  if (t.kind == Kind::identifier) {
    const int m = c_.macro_of[t.value];
    if (m < 0) {
      write(t);
      return;
    }
    const Macro& macro = c_.macros[static_cast<size_t>(m)];
    if (contains(h.hide, m + 1)) {
      if (!reported_macro_[static_cast<size_t>(m)])
        error("! Макрос раскрывается сам в себя: ", c_.names[t.value],
              Place{.line = macro.line, .change_file = macro.change_file, .module = macro.module});
      reported_macro_[static_cast<size_t>(m)] = true;
      write(t);
      return;
    }
    switch (macro.kind) {
      case MacroKind::numeric:
        if (macro.string_value) {
          Token s = macro.body[0];
          s.spaces = t.spaces;
          s.use = outermost_use(t);
          write(s);
          return;
        }
        write(Token{Kind::number, t.spaces, static_cast<uint32_t>(macro.value), 0, t.origin, t.use});
        return;
      case MacroKind::text: {
        Frame f;
        f.type = Frame::Type::tokens;
        f.cur = macro.body.data();
        f.end = macro.body.data() + macro.body.size();
        f.hide = add(h.hide, m + 1);
        f.first_spaces = t.spaces;
        f.module = current_module();
        f.use = outermost_use(t);
        push(f);
        return;
      }
      case MacroKind::parametric:
        expand_parametric(h, m);
        return;
    }
  }
  if (t.kind == Kind::module_ref) {
    const auto parts = c_.named.find(static_cast<int>(t.value));
    if (parts == c_.named.end()) return;  // reported as never defined
    const int member = -static_cast<int>(t.value);
    if (contains(h.hide, member)) {
      if (reported_module_.insert(static_cast<int>(t.value)).second)
        error("! Раздел содержит сам себя: ", c_.module_name.at(static_cast<int>(t.value)), written_at(t), true);
      return;
    }
    write(Token{Kind::open_module, t.spaces, t.value, t.extra, t.origin, t.use});
    Frame f;
    f.type = Frame::Type::parts;
    f.parts = &parts->second;
    f.hide = add(h.hide, member);
    f.name = static_cast<int>(t.value);
    push(f);
    return;
  }
  write(t);
}

void Expander::expand_parametric(const Held& h, int m) {
  const Macro& macro = c_.macros[static_cast<size_t>(m)];
  const std::string& name = c_.names[h.token.value];
  const int module = current_module();
  Held next;
  bool got = fetch(next);
  while (got && next.token.kind == Kind::line_break) got = fetch(next);
  if (!got || !is_char(next.token, '(')) {
    if (!stopped_) error("! Нет аргумента у макроса ", name, written_at(h.token));
    write(h.token);
    if (got) give_back(next);
    return;
  }
  std::vector<Held> argument;
  int depth = 1;
  bool broken = false;
  for (;;) {
    if (!fetch(next)) {
      if (!stopped_) error("! Аргумент макроса не закончен: ", name, written_at(h.token));
      return;
    }
    Token& a = next.token;
    if (a.kind == Kind::line_break) {
      broken = true;
      continue;
    }
    if (broken && a.spaces == 0) a.spaces = 1;
    broken = false;
    if (is_char(a, '(')) ++depth;
    if (is_char(a, ')') && --depth == 0) break;
    if (argument.empty()) a.spaces = 0;
    argument.push_back(next);
  }
  const int hide = add(h.hide, m + 1);
  std::vector<Held> text;
  for (const Token& b : macro.body) {
    if (b.kind != Kind::parameter) {
      text.push_back(Held{b, hide});
      text.back().token.use = outermost_use(h.token);
      continue;
    }
    const size_t first = text.size();
    text.insert(text.end(), argument.begin(), argument.end());
    if (first < text.size()) text[first].token.spaces = b.spaces;
  }
  if (!text.empty()) text[0].token.spaces = h.token.spaces;
  if (stack_.size() >= limits_.max_depth) {
    fatal("! Простите, вместимость уровней вложенности превышена");
    return;
  }
  arena_.push_back(std::move(text));
  Frame f;
  f.type = Frame::Type::held;
  f.hide = static_cast<int>(arena_.size() - 1);
  f.module = module;
  stack_.push_back(f);
}

}  // namespace

std::vector<Token> expand(const Collection& c, Diagnostics& d, const Limits& limits) {
  Expander e(c, d, limits);
  return e.run();
}

}  // namespace program
