#include "html/renderer.h"

#include <algorithm>
#include <memory>


namespace html {
namespace {

constexpr std::string_view kNarrowNbsp = "\u202F";
constexpr std::string_view kThin = "\u2009";

// The spaces of a formula: thin, medium (around a binary operator), thick
// (around a relation) and a word space.
constexpr std::string_view kThinWidth = "0.1667em";
constexpr std::string_view kMediumWidth = "0.2222em";
constexpr std::string_view kThickWidth = "0.2778em";
// Brackets and fences sit close to what they enclose, wherever they stand
// (a browser would space a bar in the middle of a formula as an operator):
// at their natural size, or as tall as the formula they enclose.
constexpr std::string_view kNaturalFence = " lspace=\"0\" rspace=\"0\" stretchy=\"false\"";
constexpr std::string_view kTallFence = " lspace=\"0\" rspace=\"0\" fence=\"true\" stretchy=\"true\" symmetric=\"true\"";
constexpr std::string_view kFunctionSpace = "<mspace width=\"0.1667em\"/>";
constexpr std::string_view kWordSpace = "<mspace width=\"0.3333em\"/>";

// <element attributes>text</element>: the text is markup already.
void math_token(std::string& out, std::string_view element, std::string_view text,
                std::string_view attributes = {}) {
  out += '<';
  out += element;
  out += attributes;
  out += '>';
  out += text;
  out += "</";
  out += element;
  out += '>';
}

void math_space(std::string& out, std::string_view width) {
  out += "<mspace width=\"";
  out += width;
  out += "\"/>";
}

// The width in a formula of a space the vocabulary writes as a character.
std::string_view space_width(std::string_view html) {
  struct Width {
    std::string_view html, width;
  };
  static constexpr Width kWidths[] = {
    {" ", "0.3333em"},       {"\u00A0", "0.3333em"},      {"\u2009", kThinWidth},
    {"\u205F", kMediumWidth}, {"\u2005", kThickWidth},       {"\u2002", "0.5em"},
    {"\u2003", "1em"},       {"\u2003\u2003", "2em"},
  };
  for (const Width& w : kWidths)
    if (w.html == html) return w.width;
  return kThinWidth;
}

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
  // in a formula, what an item writes is the atom a script after it takes,
  // unless the item says otherwise (a run of letters, a script, a switch)
  const size_t before = out.size();
  const size_t atom_before = atom_;
  const Atom kind_before = atom_kind_;
  atom_set_ = false;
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
      if (ctx.formula) break;
      if (layout_ || ctx.math) {
        out += ' ';
      } else {
        out += "<br>";
      }
      break;
    case TokenKind::tie:
      out += ctx.formula ? std::string_view(kWordSpace) : std::string_view("\u00A0");
      break;
    case TokenKind::begin_group:
      group(out, ctx);
      break;
    case TokenKind::end_group:  // a brace that closes nothing
    case TokenKind::parameter:  // a parameter of a definition outside it
      break;
    case TokenKind::math_shift:
      if (layout_ && ctx.depth == 0) break;  // code parts: math only changes spacing
      math(out, ctx);
      break;
    case TokenKind::control:
      if (const Rule* rule = tok.rule(ctx.pascal)) {
        control(out, tok, *rule, ctx);
      } else {
        unknown(out, tok.text, ctx);
      }
      break;
  }
  if (ctx.formula && !atom_set_) {
    if (out.size() > before) {
      set_atom(before, Atom::plain);
    } else {  // nothing written here (what was, went elsewhere): the atom stays
      atom_ = atom_before;
      atom_kind_ = kind_before;
    }
  }
  atom_set_ = false;
  return true;
}

void Renderer::count_letters(std::string_view text) {
  for (char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b == 0xD0 || b == 0xD1) ++cyrillic_;
    else if ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') ++latin_;
  }
}

void Renderer::prose(std::string& out) {
  const size_t from = out.size();
  prose_text(out);
  count_letters(std::string_view(out).substr(from));
}

void Renderer::prose_text(std::string& out) {
  const Token t = in_.next();
  out += t.kind == TokenKind::space ? std::string_view(" ") : t.text;
  for (;;) {
    const PlainText more = in_.plain_text(kPlainInProse.table);
    out += more.text;
    if (!more.goes_on) break;
    out += ' ';
  }
}

void Renderer::unknown(std::string& out, std::string_view name, const Context& ctx) {
  if (report_) report_->note(name, module_);
  open_text(out, ctx);
  out += "<span class=\"cs\">\\";
  append_escaped(out, name);
  out += "</span>";
  close_text(out, ctx);
}

void Renderer::run(std::string& out, std::string_view text, const Context& ctx) {
  if (!ctx.math) {
    out += text;  // letters, digits, blanks: nothing to escape
    if (!ctx.pascal) count_letters(text);
    return;
  }
  // In math letters are italic and blanks do not count; in a formula each
  // letter is a variable of its own and a run of digits a number.
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ' ') {
      ++i;
    } else if (c >= '0' && c <= '9') {
      size_t j = i;
      while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
      if (ctx.formula) {
        set_atom(out.size(), Atom::plain);
        math_token(out, "mn", text.substr(i, j - i));
      } else {
        out += text.substr(i, j - i);
      }
      i = j;
    } else if (ctx.formula) {
      size_t n = utf8_length(c);
      if (n > text.size() - i) n = text.size() - i;
      set_atom(out.size(), Atom::plain);
      math_token(out, "mi", text.substr(i, n));
      i += n;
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
  if (ctx.formula) {
    formula_character(out, c, ctx);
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
      case '_':
        script(out, c, ctx);
        return;
      default: break;
    }
  }
  append_escaped(out, std::string_view(&c, 1));
  after_operand_ = c == '.' ? after_operand_ : true;
}

// "^" or "_" has been read: its operand is a group, a control sequence
// with its arguments, or one character.
void Renderer::script(std::string& out, char c, const Context& ctx) {
  if (!ctx.formula) {
    out += c == '^' ? "<sup>" : "<sub>";
    if (in_.peek().kind == TokenKind::run) {
      std::string_view first = first_character();
      if (!first.empty() && first[0] >= '0' && first[0] <= '9') {
        out += first;
      } else {
        out += "<i>";
        out += first;
        out += "</i>";
      }
    } else {
      argument(out, ctx);
    }
    out += c == '^' ? "</sup>" : "</sub>";
    after_operand_ = true;
    return;
  }
  // The base is the atom before the script; an atom that has its scripts
  // already, or none, gives an empty base (so each script moves only the
  // atom it belongs to).
  size_t base = atom_;
  if (base > out.size() || atom_kind_ == Atom::scripted) base = out.size();
  if (base < out.size() && out[base] != '<') base = out.size();  // every atom is an element
  std::string base_text = out.substr(base);
  out.resize(base);
  // limits only on the operator alone (a space after it makes it ordinary)
  const bool limits = atom_kind_ == Atom::large_op && base_text.starts_with("<mo") &&
                      base_text.find("</mo>") + 5 == base_text.size();
  std::string_view after;  // the space after an operator name stays after its scripts
  if (base_text.size() > kFunctionSpace.size() && atom_kind_ == Atom::function && base_text.ends_with(kFunctionSpace)) {
    base_text.resize(base_text.size() - kFunctionSpace.size());
    after = kFunctionSpace;
  }
  // the operands: this script, and the other one right after it
  std::string scripts[2];  // [0] below, [1] above
  const bool above = c == '^';
  formula_operand(scripts[above], ctx);
  const Token& next = in_.peek();
  if (next.is_char(above ? '_' : '^')) {
    in_.skip();
    formula_operand(scripts[!above], ctx);
  }
  // a large operator takes its scripts as limits (below and above it in a
  // display; the browser moves them to the side in running text), with the
  // operator itself as the base, so that it stays an operator
  const char* element = limits ? (scripts[0].empty() ? "mover" : scripts[1].empty() ? "munder" : "munderover")
                               : (scripts[0].empty() ? "msup" : scripts[1].empty() ? "msub" : "msubsup");
  out += '<';
  out += element;
  out += limits ? ">" : "><mrow>";
  out += base_text;
  out += limits ? "" : "</mrow>";
  out += scripts[0];
  out += scripts[1];
  out += "</";
  out += element;
  out += '>';
  out += after;
  set_atom(base, Atom::scripted);
  after_operand_ = true;
}

// The operand of a script or an accent in a formula, one element: a group, a control
// sequence with its arguments, or one character of a run.
void Renderer::formula_operand(std::string& into, const Context& ctx) {
  Context inner = ctx;
  if (inner.depth < kMaxDepth) ++inner.depth;
  new_level();
  const size_t start = into.size();
  if (in_.peek().kind == TokenKind::run) {
    std::string_view first = first_character();
    if (!first.empty()) math_token(into, first[0] >= '0' && first[0] <= '9' ? "mn" : "mi", first);
  } else if (in_.peek().kind == TokenKind::begin_group) {
    argument(into, inner);  // a group is one <mrow>
  } else {
    into += "<mrow>";
    argument(into, inner);
    into += "</mrow>";
  }
  if (into.size() == start) into += "<mrow></mrow>";
}

// A relation always has space around it, a binary operator only after an
// operand (otherwise it is a sign, as in "-1").
void Renderer::spaced(std::string& out, std::string_view symbol, bool relation, const Context& ctx) {
  const bool space = relation || after_operand_;
  if (ctx.formula) {
    const std::string_view width = !space ? "0" : relation ? kThickWidth : kMediumWidth;
    // nothing before a relation at the start of a formula: no space there
    const std::string_view left = relation && atom_ == std::string::npos ? "0" : width;
    if (symbol.starts_with('<')) {  // a formula of its own ("\mathbin{...}")
      if (space && left != "0") math_space(out, left);
      out += symbol;
      if (space) math_space(out, width);
    } else {
      out += "<mo lspace=\"";
      out += left;
      out += "\" rspace=\"";
      out += width;
      out += "\">";
      out += symbol;
      out += "</mo>";
    }
  } else if (space) {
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
  Closers closers;
  Closers* saved = closers_;
  closers_ = &closers;
  if (ctx.formula) out += "<mrow>";
  new_level();
  Level level{out.size()};
  Level* saved_level = level_;
  level_ = &level;
  for (;;) {
    const Token& t = in_.peek();
    if (t.kind == TokenKind::end_group) {
      in_.skip();
      break;
    }
    if (!item(out, inner)) break;
  }
  closers.close(out);
  closers_ = saved;
  level_ = saved_level;
  if (level.over != std::string::npos) fraction(out, level, ctx);
  if (ctx.formula) out += "</mrow>";
}

// "{a \over b}": the html of the group becomes a fraction.
void Renderer::fraction(std::string& out, const Level& level, const Context& ctx) {
  std::string denominator = out.substr(level.over);
  std::string numerator = out.substr(level.start, level.over - level.start);
  out.resize(level.start);
  if (ctx.formula) {
    out += "<mfrac><mrow>";
    out += numerator;
    out += "</mrow><mrow>";
    out += denominator;
    out += "</mrow></mfrac>";
  } else {
    out += "<span class=\"frac\"><span class=\"nu\">";
    out += numerator;
    out += "</span><span class=\"de\">";
    out += denominator;
    out += "</span></span>";
  }
  after_operand_ = true;
}

// "$" has been read: Pascal or math up to the next "$", a formula: MathML.
void Renderer::math(std::string& out, const Context& ctx) {
  if (ctx.depth >= kMaxDepth) {
    out += '$';
    return;
  }
  const bool display = in_.peek().kind == TokenKind::math_shift;
  if (display) in_.skip();
  Context inner = ctx;
  inner.pascal = inner.math = inner.formula = true;
  ++inner.depth;
  out += display ? "<math display=\"block\">" : "<math>";
  after_operand_ = false;
  Closers closers;
  Closers* saved = closers_;
  closers_ = &closers;
  new_level();
  Level level{out.size()};
  Level* saved_level = level_;
  level_ = &level;
  while (item(out, inner)) {
  }
  if (in_.peek().kind == TokenKind::math_shift) {
    in_.skip();
    if (display && in_.peek().kind == TokenKind::math_shift) in_.skip();
  }
  closers.close(out);
  closers_ = saved;
  level_ = saved_level;
  if (level.over != std::string::npos) fraction(out, level, inner);
  out += "</math>";
}

// The argument of a command: a group, or else the next item, which is a
// level of its own as a group is: a font switch in it ends with it, and
// an "\over" or a script in it reaches nothing outside it (the command
// may be writing its argument apart, to put it together later).
void Renderer::argument(std::string& out, const Context& ctx) {
  if (in_.peek().kind == TokenKind::begin_group) {
    in_.skip();
    group(out, ctx);
  } else {
    // nested deeper than that, a command has no argument: the item stays
    // to be read at the level around (so a chain of commands never
    // nests deeper than that)
    if (ctx.depth >= kMaxDepth) return;
    Context inner = ctx;
    ++inner.depth;
    Closers closers;
    Closers* saved = closers_;
    closers_ = &closers;
    Level* saved_level = level_;
    level_ = nullptr;
    new_level();
    item(out, inner);
    closers.close(out);
    closers_ = saved;
    level_ = saved_level;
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
    group(out, text_context(ctx));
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
  Context inner = text_context(ctx);
  inner.name = true;
  if (inner.depth < kMaxDepth) ++inner.depth;
  Closers closers;
  Closers* saved = closers_;
  closers_ = &closers;
  Level* saved_level = level_;
  level_ = nullptr;
  while (item(name, inner)) {
  }
  closers.close(name);
  closers_ = saved;
  level_ = saved_level;
  if (in_.peek().is_control("X")) in_.skip();

  const bool defined = !refs.empty() && refs[0].number > 0;
  open_text(out, ctx);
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
  close_text(out, ctx);
  after_operand_ = true;
}

void Renderer::control(std::string& out, const Token& t, const Rule& rule, const Context& ctx) {
  using enum Action;
  switch (rule.action) {
    case symbol:
    case fence:
    case large_op:
      if (ctx.formula) {
        formula_symbol(out, rule);
      } else {
        out += rule.html;
      }
      if (ctx.math) after_operand_ = true;  // a letter or a sign that stands for a value
      break;
    case space:
      if (ctx.formula) {
        math_space(out, space_width(rule.html));
        set_atom(atom_, atom_kind_);  // a space is no base of a script
      } else {
        out += rule.html;
      }
      break;
    case changed_mark:
      open_text(out, ctx);
      out += "<span class=\"chg\">*</span>";
      close_text(out, ctx);
      break;
    case define:
      this->define();
      break;
    case let:
      this->let();
      break;
    case font_def:
      this->font_def();
      break;
    case ignore:
      break;
    case ignore_argument:
      skip_argument();
      break;
    case ignore_raw:
      skip_raw_argument();
      break;
    case assignment:
      skip_value(true);
      break;
    case quantity:
      skip_value(false);
      break;
    case ignore_spaces:
      while (in_.peek().kind == TokenKind::space) in_.skip();
      break;
    case center:
      open_text(out, ctx);
      out += "<span class=\"center\">";
      argument(out, text_context(ctx));
      out += "</span>";
      close_text(out, ctx);
      break;
    case character: {
      const int code = read_number();
      std::string c;
      if (code == '<' || code == '>' || code == '&' || code == '"') {
        append_escaped(c, std::string(1, static_cast<char>(code)));
      } else if (code >= 0x20 && code < 0x7F) {
        c += static_cast<char>(code);
      } else if (code >= 0) {
        c += "\uFFFD";
      }
      if (ctx.formula && !c.empty()) {
        math_token(out, "mi", c);
      } else {
        out += c;
      }
      after_operand_ = true;
      break;
    }
    case hex_box: {
      // three hexadecimal digits: the class, the font, the position; the
      // symbols plain text takes from the symbol font
      std::string_view digits = in_.peek().kind == TokenKind::run ? in_.peek().text : std::string_view();
      std::string_view code = digits.substr(0, 3);
      if (code.size() == 3) {
        in_.skip();
        if (digits.size() > 3) in_.unread({TokenKind::run, digits.substr(3)});
        std::string_view c = code == "278" ? "\u00A7" : code == "27B" ? "\u00B6" : code == "279" ? "\u2020"
                             : code == "27A" ? "\u2021" : "\uFFFD";
        if (ctx.formula) {
          math_token(out, "mi", c);
        } else {
          out += c;
        }
      }
      break;
    }
    case lowercase:
    case uppercase:
      case_change(out, rule.action == uppercase, ctx);
      break;
    case hang:
      if (rule.name == "hangindent") skip_value(true);
      if (!ctx.math && !layout_) paragraph_class_ = "hang";
      break;
    case item:
    case text_indent:
      if (!ctx.math && !layout_) paragraph_class_ = rule.name == "itemitem" ? "hang2" : "hang";
      open_text(out, ctx);
      out += "<span class=\"label\">";
      argument(out, text_context(ctx));
      out += "</span>";
      close_text(out, ctx);
      while (in_.peek().kind == TokenKind::space) in_.skip();
      break;
    case halign:
      // an alignment in a cell of an alignment in a cell...: beyond a few,
      // the command shows nothing and its cells are text
      if (ctx.tables >= kMaxTables) break;
      open_text(out, ctx);
      this->halign(out, ctx);
      close_text(out, ctx);
      break;
    case cr:
      break;
    case over:
      if (level_ && level_->over == std::string::npos) {
        closers_->close(out);
        level_->over = out.size();
      }
      if (ctx.formula) set_atom(std::string::npos, Atom::plain);
      after_operand_ = false;
      break;
    case root: {
      out += ctx.formula ? "<msqrt>" : "<span class=\"root\">\u221A<span class=\"rad\">";
      bool saved = after_operand_;
      after_operand_ = false;
      new_level();
      argument(out, ctx);
      after_operand_ = saved;
      out += ctx.formula ? "</msqrt>" : "</span></span>";
      after_operand_ = true;
      break;
    }
    case math_accent:
      // in a formula the accent stands over its argument; elsewhere after it
      if (ctx.formula) {
        out += "<mover accent=\"true\">";
        formula_operand(out, ctx);
        math_token(out, "mo", rule.html, rule.name == "overline" ? " stretchy=\"true\"" : " stretchy=\"false\"");
        out += "</mover>";
      } else {
        argument(out, ctx);
        out += rule.html;
      }
      after_operand_ = true;
      break;
    case delimiter: {
      const Token& d = in_.peek();
      if (ctx.formula && rule.name == "left") {
        fenced(out, ctx);
      } else if (ctx.formula) {
        formula_delimiter(out, rule.html);
      } else if (d.is_char('.')) {  // no delimiter
        in_.skip();
      } else if (d.kind == TokenKind::character || d.kind == TokenKind::control) {
        argument(out, ctx);  // the size is the browser's; the delimiter itself is shown
      }
      break;
    }
    case function:
      if (ctx.formula) {
        if (after_operand_) math_space(out, kThinWidth);
        set_atom(out.size(), Atom::function);
        math_token(out, "mi", rule.html, " class=\"fn-name\"");
        out += kFunctionSpace;
      } else {
        if (after_operand_) out += kThin;
        out += "<span class=\"fn-name\">";
        out += rule.html;
        out += "</span>";
        out += kThin;
      }
      after_operand_ = false;
      break;
    case font:
      if (ctx.formula) {
        // a style for the rest of the group: "i", "b", "code", "span"...
        const std::string_view element = rule.html.substr(0, rule.html.find(' '));
        out += "<mrow class=\"f-";
        out += rule.html == "span class=\"sc\"" ? "sc" : element;
        out += "\">";
        closers_->push("mrow");
        set_atom(std::string::npos, Atom::plain);
      } else {
        out += '<';
        out += rule.html;
        out += '>';
        closers_->push(rule.html.substr(0, rule.html.find(' ')));
      }
      break;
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
        if (ctx.formula) {
          math_token(out, "mi", letter);
          break;
        }
      }
      out += letter;
      break;
    }
    case paragraph:
    case line_break:
    case code_end:
      if (!ctx.formula) out += "<br>";
      break;
    case skip:
      break;
    case box: {
      // "to 5pt", "spread 2em" before the box's text set its size
      const Token& n = in_.peek();
      if (n.kind == TokenKind::run && (n.text.starts_with("to") || n.text.starts_with("spread"))) {
        Token w = in_.next();
        std::string_view rest = w.text.substr(w.text.starts_with("to") ? 2 : 6);
        while (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
        if (!rest.empty()) in_.unread({TokenKind::run, rest});
        skip_value(false);
      }
      open_text(out, ctx);
      argument(out, text_context(ctx));
      close_text(out, ctx);
      break;
    }
    case identifier: {
      const std::string_view open = ctx.formula ? "<mi class=\"id\">" : "<i class=\"id\">";
      const std::string_view close = ctx.formula ? "</mi>" : "</i>";
      if (t.text == "|" && in_.peek().kind != TokenKind::begin_group) {
        out += open;
        out += first_character();
        out += close;
        after_operand_ = true;
      } else {
        name_argument(out, open, close, ctx);
      }
      break;
    }
    case reserved: {
      const Token& n = in_.peek();
      if (n.kind == TokenKind::begin_group || n.kind == TokenKind::run) {
        if (ctx.formula) {
          name_argument(out, "<mi class=\"rw\">", "</mi>", ctx);
        } else {
          name_argument(out, "<b class=\"rw\">", "</b>", ctx);
        }
        after_operand_ = false;
      } else if (ctx.formula) {
        math_token(out, "mo", "&amp;");
      } else {
        out += "&amp;";
      }
      break;
    }
    case string:
    case verbatim: {
      const std::string_view element = ctx.formula ? "mtext" : "code";
      out += '<';
      out += element;
      out += rule.action == string ? " class=\"str\">" : " class=\"verb\">";
      literal_argument(out);
      out += "</";
      out += element;
      out += '>';
      after_operand_ = true;
      break;
    }
    case comment:
      open_text(out, ctx);
      out += "<span class=\"cmt\">{";
      argument(out, text_context(ctx));
      out += "}</span>";
      close_text(out, ctx);
      break;
    case module_name:
      this->module_name(out, ctx);
      break;
    case octal:
    case hex:
      if (ctx.formula) {
        out += "<msub><mn class=\"const\">";
        literal_argument(out);
        out += rule.action == octal ? "</mn><mn>8</mn></msub>" : "</mn><mn>16</mn></msub>";
      } else {
        out += "<span class=\"const\">";
        literal_argument(out);
        out += rule.action == octal ? "<sub>8</sub></span>" : "<sub>16</sub></span>";
      }
      after_operand_ = true;
      break;
    case exponent: {
      Context inner = ctx;
      inner.pascal = inner.math = true;
      bool saved = after_operand_;
      after_operand_ = false;
      if (ctx.formula) {
        out += "<mo lspace=\"0\" rspace=\"0\">\u00D7</mo><msup><mn>10</mn>";
        formula_operand(out, inner);
        out += "</msup>";
      } else {
        out += "\u00D710<sup>";
        argument(out, inner);
        out += "</sup>";
      }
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
      if (ctx.formula) {
        math_token(out, "mo", rule.html, " lspace=\"0\" rspace=\"0\"");
      } else {
        out += rule.html;
      }
      after_operand_ = false;
      break;
    case math_bin:
    case math_rel: {
      std::string inside;
      const bool operand_before = after_operand_;
      after_operand_ = false;  // the operator inside is not spaced itself
      new_level();
      argument(inside, ctx);
      after_operand_ = operand_before;
      spaced(out, inside, rule.action == math_rel, ctx);
      break;
    }
    case math_op:
      if (ctx.formula) {
        out += "<mrow>";
        new_level();
        argument(out, ctx);
        out += "</mrow>";
        math_space(out, kThinWidth);
      } else {
        argument(out, ctx);
        out += kThin;
      }
      after_operand_ = false;
      break;
    case macro_sign:
    case format_sign:
      if (ctx.formula) {
        math_token(out, "mi", rule.html, " class=\"rw\"");
        out += kWordSpace;
      } else {
        out += "<b class=\"rw\">";
        out += rule.html;
        out += "</b> ";
      }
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
      if (!ctx.formula) out += "<wbr>";
      break;
    case break_space:
      out += ctx.formula ? kWordSpace : std::string_view(" ");
      break;
    case force:
    case big_force:
      if (layout_ && ctx.depth == 0) {
        closers_->close(out);
        layout_->force(rule.action == big_force);
      } else if (ctx.formula) {
        out += kWordSpace;
      } else if (layout_) {
        out += "<br>";
      } else {
        out += ' ';
      }
      break;
    default:  // the frame of the document is handled by the page
      unknown(out, t.text, ctx);
      break;
  }
}

// Characters of a formula: relations and binary operators spaced as the
// operands around them ask, punctuation with a thin space after it,
// brackets at their natural size, the rest ordinary symbols.
void Renderer::formula_character(std::string& out, char c, const Context& ctx) {
  switch (c) {
    case '=': spaced(out, "=", true, ctx); return;
    case '<': spaced(out, "&lt;", true, ctx); return;
    case '>': spaced(out, "&gt;", true, ctx); return;
    case ':': spaced(out, ":", true, ctx); return;
    case '+': spaced(out, "+", false, ctx); return;
    case '-': spaced(out, "\u2212", false, ctx); return;
    case '*': spaced(out, "\u2217", false, ctx); return;
    case ',':
    case ';':
      math_token(out, "mo", std::string_view(&c, 1), " separator=\"true\" lspace=\"0\" rspace=\"0.1667em\"");
      after_operand_ = false;
      return;
    case '\'': math_token(out, "mo", "\u2032", " lspace=\"0\" rspace=\"0\""); return;
    case '(':
    case '[':
      math_token(out, "mo", std::string_view(&c, 1), kNaturalFence);
      after_operand_ = false;
      return;
    case ')':
    case ']':
      math_token(out, "mo", std::string_view(&c, 1), kNaturalFence);
      after_operand_ = true;
      return;
    case '^':
    case '_':
      script(out, c, ctx);
      return;
    case '.':
      // "1.5": the digits after the point belong to the number before it
      if (atom_ < out.size() && out.compare(atom_, 4, "<mn>") == 0 && out.ends_with("</mn>") &&
          in_.peek().kind == TokenKind::run && in_.peek().text[0] >= '0' && in_.peek().text[0] <= '9') {
        const Token digits = in_.next();
        size_t n = 0;
        while (n < digits.text.size() && digits.text[n] >= '0' && digits.text[n] <= '9') ++n;
        if (n < digits.text.size()) in_.unread({TokenKind::run, digits.text.substr(n)});
        out.resize(out.size() - 5);
        out += '.';
        out += digits.text.substr(0, n);
        out += "</mn>";
        set_atom(atom_, Atom::plain);
        return;
      }
      [[fallthrough]];
    default: {
      std::string escaped;
      append_escaped(escaped, std::string_view(&c, 1));
      math_token(out, "mo", escaped, " lspace=\"0\" rspace=\"0\"");
      after_operand_ = c == '.' ? after_operand_ : true;
      return;
    }
  }
}

// A symbol of the vocabulary in a formula: a letter-like symbol is an
// identifier, a large operator and a fence are operators, and what the
// vocabulary writes as html is text.
void Renderer::formula_symbol(std::string& out, const Rule& rule) {
  if (rule.html.empty() || rule.html == "\u00AD") return;  // a possible hyphen: none in a formula
  if (rule.html.find_first_of("< ") != std::string_view::npos) {
    out += "<mtext>";
    out += rule.html;
    out += "</mtext>";
  } else if (rule.action == Action::large_op) {
    set_atom(out.size(), Atom::large_op);
    math_token(out, "mo", rule.html, " largeop=\"true\" movablelimits=\"true\"");
  } else if (rule.action == Action::fence) {
    math_token(out, "mo", rule.html, kNaturalFence);
  } else if (rule.html.size() == 2 && rule.html[0] == '\xCE' && rule.html[1] >= '\x91' && rule.html[1] <= '\xA9') {
    math_token(out, "mi", rule.html, " mathvariant=\"normal\"");  // capital Greek letters stand upright
  } else {
    math_token(out, "mi", rule.html);
  }
}

// "\left" has been read: the delimiter, the formula up to "\right" and
// its delimiter are one element, the delimiters as tall as what they
// enclose; an "\over" between them makes a fraction of that part alone.
void Renderer::fenced(std::string& out, const Context& ctx) {
  if (ctx.depth >= kMaxDepth) {
    formula_delimiter(out, "");
    return;
  }
  Context inner = ctx;
  ++inner.depth;
  out += "<mrow>";
  formula_delimiter(out, "");
  Closers closers;
  Closers* saved = closers_;
  closers_ = &closers;
  new_level();
  Level level{out.size()};
  Level* saved_level = level_;
  level_ = &level;
  bool right = false;
  for (;;) {
    const Token& t = in_.peek();
    if (t.is_control("right") && t.pascal_rule && t.pascal_rule->action == Action::delimiter) {
      in_.skip();
      right = true;
      break;
    }
    if (t.kind == TokenKind::end_group) break;  // the group around ends first
    if (!item(out, inner)) break;
  }
  closers.close(out);
  closers_ = saved;
  level_ = saved_level;
  if (level.over != std::string::npos) fraction(out, level, inner);
  if (right) formula_delimiter(out, "");
  out += "</mrow>";
  after_operand_ = true;
}

// "\bigl(", "\left\lfloor": the delimiter that follows, of the given
// height; an empty height: as tall as the formula around it.
void Renderer::formula_delimiter(std::string& out, std::string_view size) {
  const Token d = in_.next();
  if (d.is_char('.')) return;  // no delimiter
  std::string glyph;
  if (d.kind == TokenKind::character) {
    // "<" and ">" stand for angle brackets here
    glyph = d.text == "<" ? "\u27E8" : d.text == ">" ? "\u27E9" : std::string(d.text);
    if (glyph == "&") glyph = "&amp;";
  } else if (d.kind == TokenKind::control) {
    const Rule* r = d.pascal_rule;
    if (r && (r->action == Action::fence || r->action == Action::symbol) && !r->html.empty() &&
        r->html.find_first_of("< ") == std::string_view::npos) {
      glyph = r->html;
    } else if (d.text.size() == 1 && (d.text == "{" || d.text == "}" || d.text == "|")) {
      glyph = d.text == "|" ? "\u2016" : std::string(d.text);
    }
  }
  if (glyph.empty()) {  // no delimiter: the token is read as it comes
    in_.unread(d);
    return;
  }
  if (size.empty()) {
    math_token(out, "mo", glyph, kTallFence);
  } else {
    std::string attributes = " lspace=\"0\" rspace=\"0\" stretchy=\"true\" symmetric=\"true\" minsize=\"";
    attributes += size;
    attributes += "\" maxsize=\"";
    attributes += size;
    attributes += '"';
    math_token(out, "mo", glyph, attributes);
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

namespace {

// What a definition never reaches past.
bool ends_definition(const Token& t) {
  if (t.kind == TokenKind::end || t.kind == TokenKind::paragraph) return true;
  if (t.kind != TokenKind::control) return false;
  const Rule* rule = Vocabulary::standard().find(t.text).text;
  return rule && is_frame(rule->action);
}

// "\\[" marks the defining modules in the index, which reads it as it is.
bool reserved_name(std::string_view name) { return name == "["; }

}  // namespace

void Renderer::define() {
  Token name = in_.next_raw();
  if (name.kind != TokenKind::control) return;
  Macro macro;
  // "#" followed by a digit is a parameter; a run that begins with the
  // digit goes on after it
  auto read = [&](std::vector<Token>& into, Token t) {
    if (t.is_char('#')) {
      Token d = in_.next_raw();
      if (d.kind == TokenKind::run && d.text[0] >= '1' && d.text[0] <= '9') {
        into.push_back({TokenKind::parameter, d.text.substr(0, 1)});
        if (d.text.size() > 1) in_.unread_raw({TokenKind::run, d.text.substr(1)});
        return;
      }
      if (d.is_char('#')) {
        into.push_back(t);
        return;
      }
      in_.unread_raw(d);
    }
    into.push_back(t);
  };
  for (;;) {  // the parameter text, up to the body's brace
    Token t = in_.next_raw();
    if (ends_definition(t)) {
      in_.unread_raw(t);
      return;
    }
    if (t.kind == TokenKind::begin_group) break;
    read(macro.parameters, t);
  }
  int depth = 1;
  for (;;) {
    Token t = in_.next_raw();
    if (ends_definition(t)) {  // a runaway definition is dropped
      in_.unread_raw(t);
      return;
    }
    if (t.kind == TokenKind::begin_group) ++depth;
    if (t.kind == TokenKind::end_group && --depth == 0) break;
    read(macro.body, t);
  }
  // a parameter the parameter text does not have stands for nothing
  for (Token& t : macro.body) {
    if (t.kind != TokenKind::parameter) continue;
    bool declared = false;
    for (const Token& p : macro.parameters) declared = declared || (p.kind == TokenKind::parameter && p.text == t.text);
    if (!declared) t = {TokenKind::space, " "};
  }
  if (!vocabulary_.knows(name.text) && !reserved_name(name.text)) macros_.define(name.text, std::move(macro));
}

void Renderer::let() {
  Token name = in_.next_raw();
  if (name.kind != TokenKind::control) {
    in_.unread_raw(name);
    return;
  }
  Token t = in_.next_raw();
  while (t.kind == TokenKind::space) t = in_.next_raw();
  if (t.is_char('=')) {
    t = in_.next_raw();
    if (t.kind == TokenKind::space) t = in_.next_raw();
  }
  if (ends_definition(t)) {
    in_.unread_raw(t);
    return;
  }
  if (t.kind == TokenKind::run && t.text.size() > 1) {  // "\let\a=b c": the first character
    size_t n = utf8_length(static_cast<unsigned char>(t.text[0]));
    if (n < t.text.size()) {
      in_.unread_raw({TokenKind::run, t.text.substr(n)});
      t.text = t.text.substr(0, n);
    }
  }
  if (vocabulary_.knows(name.text)) return;
  if (t.kind == TokenKind::control) {
    // a name the vocabulary knows keeps its meaning through the macro
    t.text_rule = t.pascal_rule = nullptr;
  }
  macros_.let(name.text, t);
}

void Renderer::font_def() {
  Token name = in_.next_raw();
  if (name.kind != TokenKind::control) {
    in_.unread_raw(name);
    return;
  }
  skip_value(true);  // "=cmr9 scaled 1200": a file name, read as a value
  if (!vocabulary_.knows(name.text)) macros_.define(name.text, Macro());
}

// The next token or group, read as written and dropped.
void Renderer::skip_raw_argument() {
  Token t = in_.next_raw();
  while (t.kind == TokenKind::space) t = in_.next_raw();
  if (t.kind != TokenKind::begin_group) {
    if (ends_definition(t) || t.kind == TokenKind::end_group) in_.unread_raw(t);
    return;
  }
  for (int depth = 1;;) {
    t = in_.next_raw();
    if (ends_definition(t)) {
      in_.unread_raw(t);
      return;
    }
    if (t.kind == TokenKind::begin_group) ++depth;
    if (t.kind == TokenKind::end_group && --depth == 0) return;
  }
}

// The value of a parameter ("=5in", "=10000", "= 12pt plus 1pt",
// "={text}", "=\other") or an amount ("3pt", "-.5em", "50"), dropped.
// Words after it stay: only a number, a unit and "plus"/"minus" parts
// are taken from a run.
void Renderer::skip_value(bool assignment) {
  Token t = in_.next_raw();
  while (t.kind == TokenKind::space) t = in_.next_raw();
  if (assignment && t.is_char('=')) {
    t = in_.next_raw();
    while (t.kind == TokenKind::space) t = in_.next_raw();
  }
  if (t.kind == TokenKind::begin_group) {
    in_.unread_raw(t);
    skip_raw_argument();
    return;
  }
  // signs, the integer part and the decimal point come as tokens of their
  // own: "-", "1", ".", "5em"
  auto all_digits_run = [](const Token& x) {
    if (x.kind != TokenKind::run) return false;
    for (char c : x.text)
      if (c < '0' || c > '9') return false;
    return true;
  };
  for (;;) {
    if (t.is_char('-') || t.is_char('+') || t.is_char('.') || t.is_char(',') || t.is_char('\'') || t.is_char('"')) {
      Token n = in_.next_raw();
      if (n.kind != TokenKind::run && !n.is_char('.') && !n.is_char(',') && !n.is_char('-') && !n.is_char('+')) {
        in_.unread_raw(n);
        return;
      }
      t = n;
      continue;
    }
    if (all_digits_run(t)) {
      Token n = in_.next_raw();
      if (n.is_char('.') || n.is_char(',')) {
        t = n;
        continue;
      }
      in_.unread_raw(n);
    }
    break;
  }
  if (t.kind == TokenKind::control) {  // "\hsize=\wd0", "\kern\dimen"
    return;
  }
  if (t.kind != TokenKind::run) {
    in_.unread_raw(t);
    return;
  }
  // a run: number, unit, "plus"/"minus" parts, a font's file name
  std::string_view text = t.text;
  size_t i = 0;
  auto word_at = [&](size_t at) {
    size_t j = at;
    while (j < text.size() && text[j] != ' ') ++j;
    return text.substr(at, j - at);
  };
  auto is_unit = [](std::string_view w) {
    static constexpr std::string_view kUnits[] = {"pt", "pc", "in", "bp", "cm", "mm", "dd", "cc", "sp", "em", "ex",
                                                  "fil", "fill", "filll", "mu", "true"};
    for (std::string_view u : kUnits) if (w == u) return true;
    return false;
  };
  for (;;) {
    // digits (or a file name: letters and digits)
    size_t j = i;
    while (j < text.size() && text[j] != ' ') ++j;
    std::string_view word = text.substr(i, j - i);
    size_t k = 0;
    while (k < word.size() && ((word[k] >= '0' && word[k] <= '9') || word[k] == '.' || word[k] == ',')) ++k;
    if (k == 0 && i > 0) break;  // a word after the value: text
    std::string_view unit = word.substr(k);
    i = j;
    if (!unit.empty() && !is_unit(unit) && k > 0) {
      // "3ptplus": the unit ends where a known one does
      size_t u = unit.size() >= 2 ? 2 : unit.size();
      i = static_cast<size_t>(word.data() - text.data()) + k + u;
      break;
    }
    if (unit.empty() && i < text.size()) {  // "3 pt"
      std::string_view w = word_at(i + 1);
      if (is_unit(w)) i += 1 + w.size();
    }
    // "plus 1fil", "minus 2pt"
    if (i < text.size()) {
      std::string_view w = word_at(i + 1);
      if (w == "plus" || w == "minus" || w == "scaled" || w == "at") {
        i += 1 + w.size();
        if (i < text.size()) {
          ++i;
          continue;
        }
      }
    }
    break;
  }
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size()) {
    in_.unread_raw({TokenKind::run, text.substr(i)});
    return;
  }
  Token after = in_.next_raw();  // one blank after the value belongs to it
  if (after.kind != TokenKind::space) in_.unread_raw(after);
}

// A number after "\char": decimal, octal after "'", hexadecimal after
// '"', a character after "`"; -1 when there is none.
int Renderer::read_number() {
  Token t = in_.next_raw();
  while (t.kind == TokenKind::space) t = in_.next_raw();
  int base = 10;
  if (t.is_char('\'')) base = 8;
  if (t.is_char('"')) base = 16;
  if (t.is_char('`')) {
    Token c = in_.next_raw();
    if (c.kind == TokenKind::control && c.text.size() == 1) return static_cast<unsigned char>(c.text[0]);
    if (c.kind == TokenKind::run || c.kind == TokenKind::character) {
      if (c.text.size() > 1) in_.unread_raw({c.kind, c.text.substr(1)});
      return static_cast<unsigned char>(c.text[0]);
    }
    in_.unread_raw(c);
    return -1;
  }
  if (base != 10) t = in_.next_raw();
  if (t.kind != TokenKind::run) {
    in_.unread_raw(t);
    return -1;
  }
  int value = 0;
  size_t i = 0;
  for (; i < t.text.size(); ++i) {
    char c = t.text[i];
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
    if (d >= base) break;
    value = value * base + d;
    if (value > 0x10FFFF) value = 0x10FFFF;
  }
  if (i == 0) {
    in_.unread_raw(t);
    return -1;
  }
  while (i < t.text.size() && t.text[i] == ' ' && i == 0) ++i;
  if (i < t.text.size()) {
    std::string_view rest = t.text.substr(i);
    if (rest[0] == ' ') rest.remove_prefix(1);  // the blank ends the number
    if (!rest.empty()) in_.unread_raw({TokenKind::run, rest});
  }
  return value;
}

// "\lowercase{...}", "\uppercase{...}": the Latin letters of the text
// (not of its markup) change case.
void Renderer::case_change(std::string& out, bool upper, const Context& ctx) {
  const size_t start = out.size();
  argument(out, ctx);
  bool in_tag = false, in_entity = false;
  for (size_t i = start; i < out.size(); ++i) {
    char& c = out[i];
    if (c == '<') in_tag = true;
    else if (c == '>') in_tag = false;
    else if (c == '&') in_entity = true;
    else if (c == ';') in_entity = false;
    else if (!in_tag && !in_entity) {
      if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
}

void Renderer::render_tokens(std::string& out, std::vector<Token> tokens, const Context& ctx) {
  auto frame = std::make_shared<Macro>();
  frame->body = std::move(tokens);
  TokenStream inner_in({}, vocabulary_, macros_, in_.budget());
  inner_in.push(frame);
  Renderer inner(inner_in, vocabulary_, macros_);
  inner.set_report(report_);
  inner.set_module(module_);
  Context inner_ctx = ctx;
  if (inner_ctx.depth < kMaxDepth) ++inner_ctx.depth;
  Closers closers;
  inner.set_closers(&closers);
  Level level{out.size()};
  inner.level_ = &level;
  inner.after_operand_ = after_operand_;
  while (inner.item(out, inner_ctx)) {
  }
  closers.close(out);
  if (level.over != std::string::npos) inner.fraction(out, level, inner_ctx);
  inner.set_closers(nullptr);
  in_.spend(in_.budget() - inner_in.budget(), inner_in.exhausted());
}

// "\halign" has been read: "{preamble\cr row\cr ...}" becomes a table of
// boxes that may stand inside a paragraph.  The preamble's "#" in each
// column is where a cell's text goes; "\hfil" before it centres or sets
// the column right.  "\noalign{...}" between rows is a row of its own.
void Renderer::halign(std::string& out, const Context& ctx) {
  // "to 5in", "spread 1em"
  const Token& n = in_.peek();
  if (n.kind == TokenKind::run && (n.text.starts_with("to") || n.text.starts_with("spread"))) {
    Token w = in_.next();
    std::string_view rest = w.text.substr(w.text.starts_with("to") ? 2 : 6);
    while (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
    if (!rest.empty()) in_.unread({TokenKind::run, rest});
    skip_value(false);
  }
  if (in_.peek().kind != TokenKind::begin_group) return;
  in_.skip();
  struct Column {
    std::vector<Token> before, after;
    std::string_view align;
  };
  std::vector<Column> columns(1);
  // the preamble, as written
  bool after = false;
  for (int depth = 0;;) {
    Token t = in_.next_raw();
    if (ends_definition(t)) {
      in_.unread_raw(t);
      return;
    }
    if (t.kind == TokenKind::control && (t.text == "cr" || t.text == "crcr") && depth == 0) break;
    if (t.kind == TokenKind::begin_group) ++depth;
    if (t.kind == TokenKind::end_group && --depth < 0) return;
    if (t.is_char('&') && depth == 0) {
      columns.emplace_back();
      after = false;
      continue;
    }
    if (t.is_char('#')) {
      after = true;
      continue;
    }
    (after ? columns.back().after : columns.back().before).push_back(t);
  }
  for (Column& c : columns) {
    auto has_fil = [](const std::vector<Token>& v) {
      for (const Token& t : v)
        if (t.kind == TokenKind::control && (t.text == "hfil" || t.text == "hfill" || t.text == "hss")) return true;
      return false;
    };
    const bool left_fil = has_fil(c.before), right_fil = has_fil(c.after);
    c.align = left_fil && right_fil ? " c" : left_fil ? " r" : "";
  }
  Context inner = text_context(ctx);
  ++inner.tables;
  out += "<span class=\"table\">";
  for (;;) {
    // a row: cells up to "\cr"; "}" ends the table
    Token t = in_.next_raw();
    while (t.kind == TokenKind::space || t.kind == TokenKind::paragraph) t = in_.next_raw();
    if (t.kind == TokenKind::end_group || ends_definition(t)) {
      if (t.kind != TokenKind::end_group) in_.unread_raw(t);
      break;
    }
    if (t.is_control("noalign")) {
      out += "<span class=\"tr\"><span class=\"td\">";
      std::vector<Token> text;
      Token g = in_.next_raw();
      while (g.kind == TokenKind::space) g = in_.next_raw();
      if (g.kind == TokenKind::begin_group) {
        for (int depth = 1;;) {
          Token x = in_.next_raw();
          if (ends_definition(x)) {
            in_.unread_raw(x);
            break;
          }
          if (x.kind == TokenKind::begin_group) ++depth;
          if (x.kind == TokenKind::end_group && --depth == 0) break;
          text.push_back(x);
        }
      } else {
        in_.unread_raw(g);
      }
      render_tokens(out, std::move(text), inner);
      out += "</span></span>";
      continue;
    }
    in_.unread_raw(t);
    out += "<span class=\"tr\">";
    size_t column = 0;
    bool row_ends = false;
    while (!row_ends) {
      std::vector<Token> cell;
      const Column& c = columns[column < columns.size() ? column : columns.size() - 1];
      cell = c.before;
      int depth = 0;
      for (;;) {
        Token x = in_.next_raw();
        if (ends_definition(x)) {
          in_.unread_raw(x);
          row_ends = true;
          break;
        }
        if (depth == 0 && x.kind == TokenKind::control && (x.text == "cr" || x.text == "crcr")) {
          row_ends = true;
          break;
        }
        if (depth == 0 && x.is_char('&')) break;
        if (x.kind == TokenKind::begin_group) ++depth;
        if (x.kind == TokenKind::end_group && --depth < 0) {
          in_.unread_raw(x);
          row_ends = true;
          break;
        }
        cell.push_back(x);
      }
      cell.insert(cell.end(), c.after.begin(), c.after.end());
      out += "<span class=\"td";
      out += c.align;
      out += "\">";
      render_tokens(out, std::move(cell), inner);
      out += "</span>";
      ++column;
      if (in_.exhausted()) row_ends = true;
    }
    out += "</span>";
    if (in_.exhausted()) break;
  }
  out += "</span>";
}

void UnknownReport::note(std::string_view name, int module) {
  ++total_;
  auto it = index_.find(name);
  if (it == index_.end()) {
    entries_.push_back({std::string(name), 0, {}});
    it = index_.emplace(entries_.back().name, entries_.size() - 1).first;
  }
  Entry& e = entries_[it->second];
  ++e.count;
  if ((e.modules.empty() || e.modules.back() != module) && e.modules.size() < 1000) e.modules.push_back(module);
}

std::vector<UnknownReport::Entry> UnknownReport::entries() const {
  std::vector<Entry> list;
  list.assign(entries_.begin(), entries_.end());
  std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
    return a.count != b.count ? a.count > b.count : a.name < b.name;
  });
  return list;
}

}  // namespace html
