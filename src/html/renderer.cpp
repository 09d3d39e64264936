#include "html/renderer.h"


namespace html {
namespace {

constexpr std::string_view kNarrowNbsp = "\u202F";
constexpr std::string_view kThin = "\u2009";

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Characters that stand for themselves in prose (see character()): neither
// the start of a ligature nor in need of an escape.
struct PlainInProse {
  bool table[256] = {};
  constexpr PlainInProse() {
    for (int c = 0x20; c < 0x7F; ++c) table[c] = true;
    for (char c : std::string_view("-`',<>&\""))
      table[static_cast<unsigned char>(c)] = false;
  }
};
constexpr PlainInProse kPlainInProse;

size_t utf8_length(unsigned char c) {
  if (c < 0xC0) return 1;
  if (c < 0xE0) return 2;
  if (c < 0xF0) return 3;
  return 4;
}

bool is_frame(Action a) {
  switch (a) {
    case Action::module_head:
    case Action::starred_head:
    case Action::module_end:
    case Action::code_begin:
    case Action::other_defs:
    case Action::uses:
    case Action::changed_list:
    case Action::index_begin:
    case Action::index_end:
    case Action::list_end:
    case Action::entry:
      return true;
    default:
      return false;
  }
}

}  // namespace

void append_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

void append_module_link_open(std::string& out, int number) {
  out += '\x01';
  out += std::to_string(number);
  out += '\x02';
}

void append_module_link_close(std::string& out, int number) {
  out += "\x01/";
  out += std::to_string(number);
  out += '\x02';
}

int Renderer::parse_number(std::string_view digits) {
  if (!all_digits(digits) || digits.size() > 6) return 0;
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

bool Renderer::is_stop(const Token& t, const Context& ctx) const {
  switch (t.kind) {
    case TokenKind::end:
      return true;
    case TokenKind::math_shift:
      return ctx.math;
    case TokenKind::paragraph:
      return ctx.depth == 0 && !layout_;
    case TokenKind::control: {
      const Rule* rule = t.rule(ctx.pascal);
      if (!rule) return false;
      if (is_frame(rule->action)) return true;
      switch (rule->action) {
        case Action::code_end:
          return layout_ || ctx.depth == 0;
        case Action::paragraph:
          return ctx.depth == 0 && !layout_;
        case Action::module_name:
          return ctx.name;
        default:
          return false;
      }
    }
    default:
      return false;
  }
}

bool Renderer::item(std::string& out, const Context& ctx) {
  const Token& t = in_.peek();
  if (is_stop(t, ctx)) return false;
  Token tok = in_.next();
  switch (tok.kind) {
    case TokenKind::end:
      return false;
    case TokenKind::run:
      run(out, tok.text, ctx);
      break;
    case TokenKind::character:
      character(out, tok.text[0], ctx);
      break;
    case TokenKind::space:
      if (!ctx.math) out += ' ';
      break;
    case TokenKind::paragraph:
      if (layout_ || ctx.math) {
        out += ' ';
      } else {
        out += "<br>";
      }
      break;
    case TokenKind::tie:
      out += "\u00A0";
      break;
    case TokenKind::begin_group:
      group(out, ctx);
      break;
    case TokenKind::end_group:  // a brace that closes nothing
      break;
    case TokenKind::math_shift:
      if (layout_ && ctx.depth == 0) break;  // code parts: math only changes spacing
      math(out, ctx);
      break;
    case TokenKind::control:
      if (const Rule* rule = tok.rule(ctx.pascal)) {
        control(out, tok, *rule, ctx);
      } else {
        unknown(out, tok.text);
      }
      break;
  }
  return true;
}

void Renderer::prose(std::string& out) {
  const Token t = in_.next();
  out += t.kind == TokenKind::space ? std::string_view(" ") : t.text;
  for (;;) {
    const PlainText more = in_.plain_text(kPlainInProse.table);
    out += more.text;
    if (!more.goes_on) break;
    out += ' ';
  }
}

void Renderer::unknown(std::string& out, std::string_view name) {
  out += "<span class=\"cs\">\\";
  append_escaped(out, name);
  out += "</span>";
}

void Renderer::run(std::string& out, std::string_view text, const Context& ctx) {
  if (!ctx.math) {
    out += text;  // letters, digits, blanks: nothing to escape
    return;
  }
  // In math letters are italic and blanks do not count.
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ' ') {
      ++i;
    } else if (c >= '0' && c <= '9') {
      size_t j = i;
      while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
      out += text.substr(i, j - i);
      i = j;
    } else {
      size_t j = i;
      while (j < text.size() && text[j] != ' ' && !(text[j] >= '0' && text[j] <= '9')) ++j;
      out += "<i>";
      out += text.substr(i, j - i);
      out += "</i>";
      i = j;
    }
  }
  after_operand_ = true;
}

void Renderer::character(std::string& out, char c, const Context& ctx) {
  if (!ctx.pascal) {
    // prose: the ligatures of dashes and quotes
    auto next_is = [&](char d) {
      if (in_.peek().is_char(d)) {
        in_.skip();
        return true;
      }
      return false;
    };
    switch (c) {
      case '-':
        if (next_is('-')) {
          out += next_is('-') ? "\u2014" : "\u2013";
        } else {
          out += '-';
        }
        return;
      case '`': out += next_is('`') ? "\u201C" : "\u2018"; return;
      case '\'': out += next_is('\'') ? "\u201D" : "\u2019"; return;
      case ',':
        if (next_is(',')) {
          out += "\u201E";
          return;
        }
        break;
      case '<': out += next_is('<') ? "\u00AB" : "&lt;"; return;
      case '>': out += next_is('>') ? "\u00BB" : "&gt;"; return;
      default: break;
    }
    append_escaped(out, std::string_view(&c, 1));
    return;
  }
  if (ctx.math) {
    switch (c) {
      case '=': spaced(out, "=", true, ctx); return;
      case '<': spaced(out, "&lt;", true, ctx); return;
      case '>': spaced(out, "&gt;", true, ctx); return;
      case '+': spaced(out, "+", false, ctx); return;
      case '-': spaced(out, "\u2212", false, ctx); return;
      case '*': spaced(out, "\u2217", false, ctx); return;
      case '/': spaced(out, "/", false, ctx); return;
      case ',': out += ",\u2009"; after_operand_ = false; return;
      case ';': out += ";\u2009"; after_operand_ = false; return;
      case '\'': out += "\u2032"; return;
      case '(':
      case '[': out += c; after_operand_ = false; return;
      case ')':
      case ']': out += c; after_operand_ = true; return;
      case '^':
      case '_': {
        out += c == '^' ? "<sup>" : "<sub>";
        argument(out, ctx);
        out += c == '^' ? "</sup>" : "</sub>";
        after_operand_ = true;
        return;
      }
      default: break;
    }
  }
  append_escaped(out, std::string_view(&c, 1));
  after_operand_ = c == '.' ? after_operand_ : true;
}

// A relation always has space around it, a binary operator only after an
// operand (otherwise it is a sign, as in "-1").
void Renderer::spaced(std::string& out, std::string_view symbol, bool relation, const Context& ctx) {
  if (relation || after_operand_) {
    out += ctx.math ? kNarrowNbsp : std::string_view(" ");
    out += symbol;
    out += ctx.math ? kThin : std::string_view(" ");
  } else {
    out += symbol;
  }
  after_operand_ = false;
}

void Renderer::group(std::string& out, const Context& ctx) {
  if (ctx.depth >= kMaxDepth) return;  // deeper braces only group, showing nothing
  Context inner = ctx;
  ++inner.depth;
  std::string closers;
  std::string* saved = closers_;
  closers_ = &closers;
  for (;;) {
    const Token& t = in_.peek();
    if (t.kind == TokenKind::end_group) {
      in_.skip();
      break;
    }
    if (!item(out, inner)) break;
  }
  out += closers;
  closers_ = saved;
}

// "$" has been read: Pascal or math up to the next "$".
void Renderer::math(std::string& out, const Context& ctx) {
  if (ctx.depth >= kMaxDepth) {
    out += '$';
    return;
  }
  const bool display = in_.peek().kind == TokenKind::math_shift;
  if (display) in_.skip();
  Context inner = ctx;
  inner.pascal = inner.math = true;
  ++inner.depth;
  out += display ? "<span class=\"m display\">" : "<span class=\"m\">";
  after_operand_ = false;
  std::string closers;
  std::string* saved = closers_;
  closers_ = &closers;
  while (item(out, inner)) {
  }
  if (in_.peek().kind == TokenKind::math_shift) {
    in_.skip();
    if (display && in_.peek().kind == TokenKind::math_shift) in_.skip();
  }
  out += closers;
  closers_ = saved;
  out += "</span>";
}

// The argument of a command: a group, or else the next item.
void Renderer::argument(std::string& out, const Context& ctx) {
  if (in_.peek().kind == TokenKind::begin_group) {
    in_.skip();
    group(out, ctx);
  } else {
    Context inner = ctx;
    if (inner.depth < kMaxDepth) ++inner.depth;
    item(out, inner);
  }
}

// The argument of a string or a constant, shown as written: an escaped
// character stands for itself.
void Renderer::literal_argument(std::string& out) {
  if (in_.peek().kind != TokenKind::begin_group) return;
  in_.skip();
  int depth = 1;
  for (;;) {
    const Token& t = in_.peek();
    if (t.kind == TokenKind::end || t.kind == TokenKind::paragraph) return;
    if (t.kind == TokenKind::control && t.text_rule && is_frame(t.text_rule->action)) return;
    Token tok = in_.next();
    switch (tok.kind) {
      case TokenKind::begin_group:
        ++depth;
        out += '{';
        break;
      case TokenKind::end_group:
        if (--depth == 0) return;
        out += '}';
        break;
      case TokenKind::control:
        if (tok.text.size() != 1 || (tok.text[0] >= 'a' && tok.text[0] <= 'z') ||
            (tok.text[0] >= 'A' && tok.text[0] <= 'Z')) {
          out += '\\';
        }
        append_escaped(out, tok.text);
        break;
      default:
        append_escaped(out, tok.text);
        break;
    }
  }
}

void Renderer::skip_argument() {
  std::string ignored;
  Context ctx;
  argument(ignored, ctx);
}

// The first character of the next run (the rest stays to be read), or
// empty when the next token is no run.
std::string_view Renderer::first_character() {
  if (in_.peek().kind != TokenKind::run) return {};
  Token t = in_.next();
  size_t n = utf8_length(static_cast<unsigned char>(t.text[0]));
  if (n > t.text.size()) n = t.text.size();
  if (n < t.text.size()) in_.unread(Token{TokenKind::run, t.text.substr(n)});
  return t.text.substr(0, n);
}

// A name: "{name}" or a single letter.
void Renderer::name_argument(std::string& out, std::string_view open, std::string_view close,
                             const Context& ctx) {
  out += open;
  if (in_.peek().kind == TokenKind::begin_group) {
    in_.skip();
    Context inner = ctx;
    inner.pascal = inner.math = false;
    group(out, inner);
  } else {
    out += first_character();
  }
  out += close;
  after_operand_ = true;
}

// "\X" has been read: "numbers:name\X".
void Renderer::module_name(std::string& out, const Context& ctx) {
  std::vector<ModuleRef> refs;
  for (;;) {
    const Token& t = in_.peek();
    if (t.kind == TokenKind::space || t.is_char(',')) {
      in_.skip();
    } else if (t.kind == TokenKind::run && all_digits(t.text)) {
      Token d = in_.next();
      refs.push_back({d.text, parse_number(d.text), false, false});
    } else if (t.is_control("*") && !refs.empty()) {
      in_.skip();
      refs.back().changed = true;
    } else {
      if (t.is_char(':')) in_.skip();
      break;
    }
  }
  std::string name;
  Context inner = ctx;
  inner.pascal = inner.math = false;
  inner.name = true;
  if (inner.depth < kMaxDepth) ++inner.depth;
  std::string closers;
  std::string* saved = closers_;
  closers_ = &closers;
  while (item(name, inner)) {
  }
  name += closers;
  closers_ = saved;
  if (in_.peek().is_control("X")) in_.skip();

  const bool defined = !refs.empty() && refs[0].number > 0;
  out += defined ? "<span class=\"mod\">\u27E8" : "<span class=\"mod undef\">\u27E8";
  if (defined) {
    append_module_link_open(out, refs[0].number);
    out += name;
    append_module_link_close(out, refs[0].number);
    out += " <span class=\"mnum\">";
    for (size_t i = 0; i < refs.size(); ++i) {
      if (i) out += ", ";
      append_module_link_open(out, refs[i].number);
      out += refs[i].digits;
      append_module_link_close(out, refs[i].number);
      if (refs[i].changed) out += "<span class=\"chg\">*</span>";
    }
    out += "</span>";
  } else {
    out += name;
    out += " <span class=\"mnum\">не определён</span>";
  }
  out += "\u27E9</span>";
  after_operand_ = true;
}

void Renderer::control(std::string& out, const Token& t, const Rule& rule, const Context& ctx) {
  using enum Action;
  switch (rule.action) {
    case symbol:
      out += rule.html;
      break;
    case changed_mark:
      out += "<span class=\"chg\">*</span>";
      break;
    case define:
      this->define();
      break;
    case ignore:
      break;
    case ignore_argument:
      skip_argument();
      break;
    case font: {
      out += '<';
      out += rule.html;
      out += '>';
      std::string_view tag = rule.html.substr(0, rule.html.find(' '));
      closers_->insert(0, "</" + std::string(tag) + ">");
      break;
    }
    case accent: {
      std::string letter;
      Context inner = ctx;
      if (inner.depth < kMaxDepth) ++inner.depth;
      if (in_.peek().kind == TokenKind::run) {
        letter = first_character();
      } else {
        argument(letter, inner);
      }
      if (!letter.empty() && letter[0] != '<') {
        size_t n = utf8_length(static_cast<unsigned char>(letter[0]));
        letter.insert(n < letter.size() ? n : letter.size(), rule.html);
      }
      out += letter;
      break;
    }
    case paragraph:
    case line_break:
    case code_end:
      out += "<br>";
      break;
    case skip:
      break;
    case box: {
      Context inner = ctx;
      inner.pascal = inner.math = false;
      argument(out, inner);
      break;
    }
    case identifier:
      if (t.text == "|" && in_.peek().kind != TokenKind::begin_group) {
        out += "<i class=\"id\">";
        out += first_character();
        out += "</i>";
        after_operand_ = true;
      } else {
        name_argument(out, "<i class=\"id\">", "</i>", ctx);
      }
      break;
    case reserved: {
      const Token& n = in_.peek();
      if (n.kind == TokenKind::begin_group || n.kind == TokenKind::run) {
        name_argument(out, "<b class=\"rw\">", "</b>", ctx);
        after_operand_ = false;
      } else {
        out += "&amp;";
      }
      break;
    }
    case string:
    case verbatim:
      out += rule.action == string ? "<code class=\"str\">" : "<code class=\"verb\">";
      literal_argument(out);
      out += "</code>";
      after_operand_ = true;
      break;
    case comment: {
      Context inner = ctx;
      inner.pascal = inner.math = false;
      out += "<span class=\"cmt\">{";
      argument(out, inner);
      out += "}</span>";
      break;
    }
    case module_name:
      this->module_name(out, ctx);
      break;
    case octal:
    case hex:
      out += "<span class=\"const\">";
      literal_argument(out);
      out += rule.action == octal ? "<sub>8</sub></span>" : "<sub>16</sub></span>";
      after_operand_ = true;
      break;
    case exponent: {
      Context inner = ctx;
      inner.pascal = inner.math = true;
      bool saved = after_operand_;
      after_operand_ = false;
      out += "\u00D710<sup>";
      argument(out, inner);
      out += "</sup>";
      after_operand_ = saved;
      break;
    }
    case relation:
      spaced(out, rule.html, true, ctx);
      break;
    case binary:
      spaced(out, rule.html, false, ctx);
      break;
    case prefix:
      out += rule.html;
      after_operand_ = false;
      break;
    case math_bin:
    case math_rel: {
      std::string inside;
      const bool operand_before = after_operand_;
      after_operand_ = false;  // the operator inside is not spaced itself
      argument(inside, ctx);
      after_operand_ = operand_before;
      spaced(out, inside, rule.action == math_rel, ctx);
      break;
    }
    case math_op:
      argument(out, ctx);
      out += kThin;
      after_operand_ = false;
      break;
    case macro_sign:
    case format_sign:
      out += "<b class=\"rw\">";
      out += rule.html;
      out += "</b> ";
      after_operand_ = false;
      break;
    case indent:
      if (layout_) layout_->indent();
      break;
    case outdent:
      if (layout_) layout_->outdent();
      break;
    case backup:
      if (layout_) layout_->backup();
      break;
    case opt_break:
      first_character();  // the cost of the break
      out += "<wbr>";
      break;
    case break_space:
      out += ' ';
      break;
    case force:
    case big_force:
      if (layout_ && ctx.depth == 0) {
        out += *closers_;
        closers_->clear();
        layout_->force(rule.action == big_force);
      } else if (layout_) {
        out += "<br>";
      } else {
        out += ' ';
      }
      break;
    default:  // the frame of the document is handled by the page
      unknown(out, t.text);
      break;
  }
}

std::vector<ModuleRef> Renderer::module_refs() {
  std::vector<ModuleRef> refs;
  auto number = [&](bool defining) {
    if (in_.peek().kind != TokenKind::run || !all_digits(in_.peek().text)) return false;
    Token d = in_.next();
    ModuleRef r{d.text, parse_number(d.text), false, defining};
    if (in_.peek().is_control("*")) {
      in_.skip();
      r.changed = true;
    }
    refs.push_back(r);
    return true;
  };
  for (;;) {
    const Token& t = in_.peek();
    if (t.kind == TokenKind::space || t.is_char(',') || t.is_control("ET") || t.is_control("ETs")) {
      in_.skip();
    } else if (t.is_char('.')) {
      in_.skip();
      break;
    } else if (t.is_control("[")) {
      in_.skip();
      number(true);
      if (in_.peek().is_char(']')) in_.skip();
    } else if (!number(false)) {
      break;
    }
  }
  return refs;
}

// "a", "a и b", "a, b и c" (or another word before the last).
void Renderer::append_refs(std::string& out, const std::vector<ModuleRef>& refs,
                           std::string_view last_separator) {
  for (size_t i = 0; i < refs.size(); ++i) {
    if (i > 0) out += i + 1 == refs.size() ? last_separator : ", ";
    const ModuleRef& r = refs[i];
    if (r.number > 0) append_module_link_open(out, r.number);
    if (r.defining) out += "<span class=\"def\">";
    out += r.digits;
    if (r.defining) out += "</span>";
    if (r.number > 0) append_module_link_close(out, r.number);
    if (r.changed) out += "<span class=\"chg\">*</span>";
  }
}

void Renderer::define() {
  Token name = in_.next_raw();
  if (name.kind != TokenKind::control) return;
  bool parameters = false;
  auto ends_definition = [](const Token& t) {
    if (t.kind == TokenKind::end || t.kind == TokenKind::paragraph) return true;
    static constexpr std::string_view kFrame[] = {"M", "N", "fi", "ch", "inx", "fin", "con"};
    if (t.kind == TokenKind::control)
      for (std::string_view f : kFrame)
        if (t.text == f) return true;
    return false;
  };
  for (;;) {  // the parameter text, up to the body's brace
    Token t = in_.next_raw();
    if (ends_definition(t)) {
      in_.unread(t);
      return;
    }
    if (t.kind == TokenKind::begin_group) break;
    parameters = true;
  }
  std::vector<Token> body;
  int depth = 1;
  for (;;) {
    Token t = in_.next_raw();
    if (ends_definition(t)) {  // a runaway definition is dropped
      in_.unread(t);
      return;
    }
    if (t.kind == TokenKind::begin_group) ++depth;
    if (t.kind == TokenKind::end_group && --depth == 0) break;
    body.push_back(t);
  }
  if (!parameters && !vocabulary_.knows(name.text)) macros_.define(name.text, std::move(body));
}

}  // namespace html
