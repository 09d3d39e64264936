// Definitions and values: "\def", "\let", "\font", and the set-up
// commands whose values and arguments are read and dropped.
#include "html/renderer_common.h"
#include "html/renderer.h"

namespace html {

// What a definition never reaches past: the frame of the document but the
// "\fi" that ends a module, which in a definition ends a conditional.
bool ends_definition(const Token& t) {
  if (t.kind == TokenKind::end || t.kind == TokenKind::paragraph) return true;
  if (t.kind != TokenKind::control) return false;
  const Rule* rule = Vocabulary::standard().find(t.text).text;
  return rule && is_frame(rule->action) && rule->action != Action::module_end;
}

bool is_conditional_name(std::string_view name) { return name.size() > 2 && name.starts_with("if") && name != "iff"; }

namespace {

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
  // the module-start macros a document redefines with a parameter text
  // are the page's to apply (see page.cpp)
  const Rule* meaning = vocabulary_.find(name.text).text;
  const bool module_start =
      meaning && (meaning->action == Action::module_head || meaning->action == Action::starred_head);
  if ((vocabulary_.may_define(name.text) || (module_start && macro.has_parameters())) && !reserved_name(name.text))
    macros_.define(name.text, std::move(macro));
}

void Renderer::let() {
  Token name = in_.next_raw();
  while (name.kind == TokenKind::space) name = in_.next_raw();
  if (name.kind == TokenKind::run || name.kind == TokenKind::character) {
    // an active character ("\let E=\relax" after "\catcode`E=13"): the
    // page has none; the definition is read and dropped
    if (name.text.size() > 1) in_.unread_raw({name.kind, name.text.substr(1)});
    name = {};
  } else if (name.kind != TokenKind::control) {
    in_.unread_raw(name);
    return;
  }
  Token t = in_.next_raw();
  while (t.kind == TokenKind::space) t = in_.next_raw();
  if (t.is_char('=')) {
    t = in_.next_raw();
    if (t.kind == TokenKind::space) t = in_.next_raw();
  }
  // the token named may be one of the frame ("\let\MN=\N", to call the
  // program's macro from a definition of its own)
  if (t.kind == TokenKind::end || t.kind == TokenKind::paragraph) {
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
  if (name.kind != TokenKind::control || !vocabulary_.may_define(name.text)) return;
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
  if (vocabulary_.may_define(name.text)) macros_.define(name.text, Macro());
}

// "\chardef\x=65", "\mathchardef\vb="026A": the name stands for the
// character at that position of its font (a math character's code holds
// its class, its font and the position), written as the text it shows.
void Renderer::char_def(bool math) {
  Token name = in_.next_raw();
  if (name.kind != TokenKind::control) {
    in_.unread_raw(name);
    return;
  }
  Token t = in_.next_raw();
  while (t.kind == TokenKind::space) t = in_.next_raw();
  if (!t.is_char('=')) in_.unread_raw(t);
  const int code = read_number();
  if (code < 0 || !vocabulary_.may_define(name.text)) return;
  const std::string_view glyph = math ? font_character((code >> 8) & 0xF, code & 0xFF) : font_character(0, code & 0xFF);
  Macro macro;
  if (!glyph.empty()) {
    // a binary operator, a relation, a large operator keep their spacing
    const int kind = math ? (code >> 12) & 0x7 : 0;
    const std::string_view wrap = kind == 1 ? "mathop" : kind == 2 ? "mathbin" : kind == 3 ? "mathrel" : "";
    if (!wrap.empty()) {
      macro.body.push_back({TokenKind::control, wrap});
      macro.body.push_back({TokenKind::begin_group, "{"});
    }
    const bool letter = glyph.size() > 1 || (glyph[0] >= '0' && glyph[0] <= '9') || ((glyph[0] | 0x20) >= 'a' && (glyph[0] | 0x20) <= 'z');
    macro.body.push_back({letter ? TokenKind::run : TokenKind::character, glyph});
    if (!wrap.empty()) macro.body.push_back({TokenKind::end_group, "}"});
  }
  macros_.define(name.text, std::move(macro));
}

// "\advance\count by 1": the register, "by" and the amount, dropped.
void Renderer::skip_arithmetic() {
  Token reg = in_.next_raw();
  while (reg.kind == TokenKind::space) reg = in_.next_raw();
  if (reg.kind != TokenKind::control) {
    in_.unread_raw(reg);
    return;
  }
  Token by = in_.next_raw();
  while (by.kind == TokenKind::space) by = in_.next_raw();
  if (by.kind == TokenKind::run && by.text.starts_with("by")) {
    std::string_view rest = by.text.substr(2);
    while (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
    if (!rest.empty()) in_.unread_raw({TokenKind::run, rest});
  } else {
    in_.unread_raw(by);
  }
  skip_value(false);
}

// "\ifmmode ... \else ... \fi": where the page knows which branch holds
// (in math or not; "\iftrue", "\iffalse"), that branch is read in its
// place; where it cannot tell ("\ifx\a\b", "\ifcase\month": they choose
// set-up for print), the whole conditional is dropped.
void Renderer::conditional(std::string_view name, const Context& ctx) {
  int holds = -1;  // the page cannot tell
  if (name == "iftrue" || name == "ifhmode") holds = 1;
  if (name == "iffalse" || name == "ifvmode" || name == "ifinner") holds = 0;
  if (name == "ifmmode") holds = ctx.math ? 1 : 0;
  std::vector<Token> branch;  // the one that holds
  bool in_else = false;
  for (int depth = 1;;) {
    Token t = in_.next_raw();
    if (ends_definition(t)) {
      in_.unread_raw(t);
      break;
    }
    if (t.kind == TokenKind::control) {
      if (t.text == "fi" && --depth == 0) break;
      if (is_conditional_name(t.text)) ++depth;
      if (depth == 1 && t.text == "else") {
        in_else = true;
        continue;
      }
    }
    if (holds >= 0 && in_else != (holds == 1)) branch.push_back(t);
  }
  for (size_t i = branch.size(); i-- > 0;) in_.unread_raw(branch[i]);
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

// "to 5pt", "spread 2em" before the text of a box or an alignment: the
// size the page leaves to the browser, dropped.
void Renderer::skip_size() {
  const Token& n = in_.peek();
  if (n.kind != TokenKind::run || !(n.text.starts_with("to") || n.text.starts_with("spread"))) return;
  Token w = in_.next();
  std::string_view rest = w.text.substr(w.text.starts_with("to") ? 2 : 6);
  while (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
  if (!rest.empty()) in_.unread({TokenKind::run, rest});
  skip_value(false);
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

// The commands of set-up.
bool Renderer::setup_command(std::string& out, const Token&, const Rule& rule, const Context& ctx) {
  using enum Action;
  // stretching glue in typewriter text parts its words ("\.{PUSH\hfil ADD}")
  if (ctx.string && (rule.name == "hfil" || rule.name == "hfill" || rule.name == "hss"))
    out += ' ';
  switch (rule.action) {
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
    case arithmetic:
      skip_arithmetic();
      break;
    case code_assignment:  // "\catcode`E=13": the character, then its code
      read_number();
      skip_value(true);
      break;
    case char_def:
    case math_char_def:
      this->char_def(rule.action == math_char_def);
      break;
    case conditional:
      this->conditional(rule.name, ctx);
      break;
    case csname:
      control_by_name(ctx);
      break;
    case file_output: {
      skip_raw_argument();  // the stream
      if (rule.name == "write") {
        skip_raw_argument();
        break;
      }
      Token t = in_.next_raw();  // "=name"
      while (t.kind == TokenKind::space) t = in_.next_raw();
      if (t.is_char('=')) t = in_.next_raw();
      while (t.kind == TokenKind::space) t = in_.next_raw();
      if (t.kind != TokenKind::run) in_.unread_raw(t);
      break;
    }
    case input_file: {
      // the format's own macros are the page's; another file it cannot read
      Token t = in_.next_raw();
      while (t.kind == TokenKind::space) t = in_.next_raw();
      if (t.kind == TokenKind::run) {
        if (!t.text.starts_with("rqevma") && report_) report_->note("input " + std::string(t.text), module_);
      } else {
        in_.unread_raw(t);
        skip_raw_argument();
      }
      break;
    }
    default:
      return false;
  }
  return true;
}

// "\csname" has been read: the name up to "\endcsname" stands for the
// control sequence of that name, a macro the document defines or one the
// vocabulary knows; any other name means nothing.
void Renderer::control_by_name(const Context&) {
  std::string name;
  for (;;) {
    const Token t = in_.next_raw();
    if (t.kind == TokenKind::end || t.is_control("endcsname") || name.size() > 256) break;
    if (t.kind == TokenKind::space) {
      name += ' ';
    } else if (t.kind != TokenKind::control) {
      name += t.text;
    }
  }
  if (const MacroTable::Entry* macro = macros_.find(name)) {
    if (!(*macro)->has_parameters()) in_.push(*macro);
    return;
  }
  const Vocabulary::Meaning meaning = vocabulary_.find(name);
  if (const Rule* rule = meaning.text ? meaning.text : meaning.pascal) in_.unread_raw({TokenKind::control, rule->name});
}

}  // namespace html
