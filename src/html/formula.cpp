// Formulas: math between "$" signs, as MathML inside a <math> element and
// as html elsewhere (Pascal in code parts): scripts, fractions, roots,
// fences, operators and their spacing.
#include <algorithm>

#include "html/renderer_common.h"
#include "html/renderer.h"

namespace html {
namespace {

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

}  // namespace

// "^" or "_" has been read: its operand is a group, a control sequence
// with its arguments, or one character.
void Renderer::script(std::string& out, char c, const Context& ctx, std::string_view given) {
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
  if (given.empty()) {
    formula_operand(scripts[above], ctx);
  } else {
    scripts[above] = given;
  }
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
    // a line may break after it, when an operand is before it in the formula
    if (left != "0" && level_ != nullptr && level_ == breakable_) breaks_.push_back(out.size());
  } else if (space) {
    out += ctx.math ? kNarrowNbsp : std::string_view(" ");
    out += symbol;
    out += ctx.math ? kThin : std::string_view(" ");
  } else {
    out += symbol;
  }
  after_operand_ = false;
}

// "{a \over b}": the html of the group becomes a fraction.
void Renderer::fraction(std::string& out, const Level& level, const Context& ctx) {
  std::string denominator = out.substr(level.over);
  std::string numerator = out.substr(level.start, level.over - level.start);
  out.resize(level.start);
  // "\choose", "\atop": no bar, and the fences (blanks: none)
  const bool bar = level.fences.size() != 2;
  const std::string_view open = bar || level.fences[0] == ' ' ? "" : level.fences.substr(0, 1);
  const std::string_view close = bar || level.fences[1] == ' ' ? "" : level.fences.substr(1, 1);
  if (ctx.formula) {
    if (!open.empty()) {
      out += "<mrow>";
      math_token(out, "mo", open, kTallFence);
    }
    out += bar ? "<mfrac><mrow>" : "<mfrac linethickness=\"0\"><mrow>";
    out += numerator;
    out += "</mrow><mrow>";
    out += denominator;
    out += "</mrow></mfrac>";
    if (!open.empty()) {
      math_token(out, "mo", close, kTallFence);
      out += "</mrow>";
    }
  } else {
    out += open;
    out += bar ? "<span class=\"frac\"><span class=\"nu\">" : "<span class=\"frac atop\"><span class=\"nu\">";
    out += numerator;
    out += "</span><span class=\"de\">";
    out += denominator;
    out += "</span></span>";
    out += close;
  }
  after_operand_ = true;
}

namespace {

// Where the tag at html[at] ("<math" or "<math ...>") is a formula's beginning.
bool is_math_tag(std::string_view html, size_t at) {
  return html.compare(at, 5, "<math") == 0 && at + 5 < html.size() && (html[at + 5] == '>' || html[at + 5] == ' ');
}

// A piece of text as an <mtext>; its blanks at either end kept (a token
// element would drop them).
void text_piece(std::string& out, std::string_view text, std::string_view mtext) {
  if (text.empty()) return;
  out += mtext;
  if (text.front() == ' ') {
    out += "\u00A0";
    text.remove_prefix(1);
  }
  const bool blank_after = !text.empty() && text.back() == ' ';
  if (blank_after) text.remove_suffix(1);
  out += text;
  if (blank_after) out += "\u00A0";
  out += "</mtext>";
}

}  // namespace

void text_with_formulas(std::string& out, std::string_view html, std::string_view mtext) {
  size_t depth = 0, piece = 0, i = 0;
  while ((i = html.find('<', i)) != std::string_view::npos) {
    const size_t gt = html.find('>', i);
    if (gt == std::string_view::npos) break;
    if (depth == 0 && is_math_tag(html, i)) {
      size_t end = gt + 1, nested = 1;
      while (nested > 0 && (end = html.find('<', end)) != std::string_view::npos) {
        if (is_math_tag(html, end)) ++nested;
        else if (html.compare(end, 7, "</math>") == 0) --nested;
        if (nested > 0) ++end;
      }
      if (end == std::string_view::npos) break;  // no end: the rest is text
      text_piece(out, html.substr(piece, i - piece), mtext);
      out += "<mrow>";
      out += html.substr(gt + 1, end - gt - 1);
      out += "</mrow>";
      i = piece = end + 7;
      continue;
    }
    if (html[i + 1] == '/') {
      if (depth > 0) --depth;
    } else if (html[gt - 1] != '/' && html.compare(i, 4, "<br>") != 0 && html.compare(i, 5, "<wbr>") != 0) {
      ++depth;
    }
    i = gt + 1;
  }
  text_piece(out, html.substr(piece), mtext);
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
  inner.string = false;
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
  const Level* saved_breakable = breakable_;
  std::vector<size_t> saved_breaks = std::move(breaks_);
  breaks_.clear();
  // a formula in the text of a formula is a part of that one: it breaks as that one does
  breakable_ = display || ctx.in_formula ? nullptr : &level;
  while (item(out, inner)) {
  }
  if (in_.peek().kind == TokenKind::math_shift) {
    in_.skip();
    if (display && in_.peek().kind == TokenKind::math_shift) in_.skip();
  }
  closers.close(out);
  closers_ = saved;
  level_ = saved_level;
  if (level.over != std::string::npos) {
    fraction(out, level, inner);
  } else if (!breaks_.empty()) {
    split_formula(out, level.start, breaks_);
  }
  out += "</math>";
  breakable_ = saved_breakable;
  breaks_ = std::move(saved_breaks);
}

// "<math>a=b+c" becomes "<math>a=</math><math>b+</math><math>c": a browser
// breaks a line between formulas, never inside one.  A place is taken only
// where it still is, after all that the formula rewrote: right after an
// operator among the formula's own elements, with more to come.
void Renderer::split_formula(std::string& out, size_t start, std::vector<size_t>& breaks) {
  std::sort(breaks.begin(), breaks.end());
  std::string split;
  size_t from = start, next = 0;
  int depth = 0;
  for (size_t i = start; i < out.size() && next < breaks.size(); ++i) {
    while (next < breaks.size() && breaks[next] < i) ++next;
    if (next < breaks.size() && breaks[next] == i && depth == 0 && out.compare(i - 5, 5, "</mo>") == 0) {
      split.append(out, from, i - from);
      split += "</math><math>";
      from = i;
    }
    if (out[i] != '<') continue;
    const size_t close = out.find('>', i);
    if (close == std::string::npos) break;
    if (out[i + 1] == '/') {
      --depth;
    } else if (out[close - 1] != '/') {
      ++depth;
    }
    i = close;
  }
  if (from == start) return;
  split.append(out, from, std::string::npos);
  out.resize(start);
  out += split;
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
    case '\'': {
      // primes are a superscript, one symbol for all of them: a subscript
      // after them belongs to the same base ("Z'_1")
      static constexpr std::string_view kPrimes[] = {"\u2032", "\u2033", "\u2034", "\u2057"};
      size_t primes = 1;
      Token t = in_.next_raw();
      for (; t.is_char('\'') && primes < std::size(kPrimes); t = in_.next_raw()) ++primes;
      in_.unread_raw(t);
      std::string sup;
      math_token(sup, "mo", kPrimes[primes - 1], " lspace=\"0\" rspace=\"0\"");
      script(out, '^', ctx, sup);
      return;
    }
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

void Renderer::formula_until(std::string& into, std::string_view end, const Context& ctx) {
  Context inner = ctx;
  if (inner.depth < kMaxDepth) ++inner.depth;
  Closers closers;
  Closers* saved = closers_;
  closers_ = &closers;
  Level level{into.size()};
  Level* saved_level = level_;
  level_ = &level;
  new_level();
  after_operand_ = false;
  for (;;) {
    const Token& t = in_.peek();
    if (t.is_control(end)) {
      in_.skip();
      break;
    }
    if (t.kind == TokenKind::end_group || !item(into, inner)) break;
  }
  closers.close(into);
  closers_ = saved;
  level_ = saved_level;
  new_level();
}

namespace {

// Relations and their negations, as one character each.
struct Negation {
  std::string_view relation, negated;
};
constexpr Negation kNegations[] = {
  {"=", "\u2260"},      {"&lt;", "\u226E"},   {"&gt;", "\u226F"},   {"\u2208", "\u2209"},
  {"\u220B", "\u220C"}, {"\u2264", "\u2270"}, {"\u2265", "\u2271"}, {"\u2261", "\u2262"},
  {"\u2282", "\u2284"}, {"\u2283", "\u2285"}, {"\u2286", "\u2288"}, {"\u2287", "\u2289"},
  {"\u223C", "\u2241"}, {"\u2243", "\u2244"}, {"\u2248", "\u2249"}, {"\u2245", "\u2247"},
  {"\u2223", "\u2224"}, {"\u2225", "\u2226"}, {"\u227A", "\u2280"}, {"\u227B", "\u2281"},
  {"\u22A2", "\u22AC"}, {"\u22A8", "\u22AD"}, {"\u2190", "\u219A"}, {"\u2192", "\u219B"},
  {"\u2194", "\u21AE"}, {"\u21D0", "\u21CD"}, {"\u21D2", "\u21CF"}, {"\u21D4", "\u21CE"},
  {"\u2AAF", "\u2AB1"}, {"\u2AB0", "\u2AB2"}, {"\u2291", "\u22E2"}, {"\u2292", "\u22E3"},
};

}  // namespace

// "\not" has been read: the relation after it struck through, as the one
// character that means it or with a long solidus over it.
void Renderer::negated_relation(std::string& out, const Context& ctx) {
  while (in_.peek().kind == TokenKind::space) in_.skip();
  const Token next = in_.next();
  std::string relation;
  if (next.kind == TokenKind::character && next.text.size() == 1) {
    append_escaped(relation, next.text);
  } else if (next.kind == TokenKind::control && next.pascal_rule && !next.pascal_rule->html.empty() &&
             next.pascal_rule->html.find_first_of("< ") == std::string_view::npos) {
    relation = next.pascal_rule->html;
  } else {
    in_.unread(next);  // nothing to strike: the solidus alone
  }
  for (const Negation& n : kNegations)
    if (n.relation == relation) {
      spaced(out, n.negated, true, ctx);
      return;
    }
  spaced(out, relation + "\u0338", true, ctx);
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

// The commands of math.
bool Renderer::formula_command(std::string& out, const Token&, const Rule& rule, const Context& ctx) {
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
    case over:
      if (rule.name == "above") skip_value(false);  // the bar's thickness: the page's
      if (level_ && level_->over == std::string::npos) {
        closers_->close(out);
        level_->over = out.size();
        level_->fences = rule.html;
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
        out += rule.name == "overline" ? "<mover accent=\"true\" class=\"line\">" : "<mover accent=\"true\">";
        formula_operand(out, ctx);
        // the marks over a whole expression stretch to its width
        math_token(out, "mo", rule.html, rule.name.starts_with("over") ? " stretchy=\"true\"" : " stretchy=\"false\"");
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
    case math_under:
      if (ctx.formula) {
        // a line is drawn by the page (browsers seldom stretch one)
        out += rule.html == "_" ? "<munder accentunder=\"true\" class=\"line\">" : "<munder accentunder=\"true\">";
        formula_operand(out, ctx);
        math_token(out, "mo", rule.html, " stretchy=\"true\"");
        out += "</munder>";
      } else if (rule.name == "underline") {
        out += "<u>";
        argument(out, ctx);
        out += "</u>";
      } else {
        argument(out, ctx);
      }
      after_operand_ = true;
      break;
    case root_of: {
      // "\root 3\of{x}": the degree up to "\of", then the radicand
      std::string degree, radicand;
      formula_until(degree, "of", ctx);
      after_operand_ = false;
      if (ctx.formula) {
        formula_operand(radicand, ctx);
        out += "<mroot>" + radicand + "<mrow>" + degree + "</mrow></mroot>";
      } else {
        new_level();
        argument(radicand, ctx);
        out += "<span class=\"root\"><sup>" + degree + "</sup>\u221A<span class=\"rad\">" + radicand + "</span></span>";
      }
      after_operand_ = true;
      break;
    }
    case build_rel: {
      // "\buildrel a\over b": the relation b with a set over it
      std::string top, relation;
      const bool operand_before = after_operand_;
      const size_t atom_before = atom_;  // where the relation stands: the start of the formula or not
      formula_until(top, "over", ctx);
      after_operand_ = false;
      if (ctx.formula) {
        // a relation symbol is the base as it is, its own spaces the whole's
        const Token& base = in_.peek();
        const Rule* rule = base.kind == TokenKind::control ? base.pascal_rule : nullptr;
        if (base.is_char('=') || base.is_char('<') || base.is_char('>') || base.is_char(':')) {
          std::string symbol;
          append_escaped(symbol, in_.next().text);
          math_token(relation, "mo", symbol, " lspace=\"0\" rspace=\"0\"");
        } else if (rule && rule->action == Action::relation) {
          in_.skip();
          math_token(relation, "mo", rule->html, " lspace=\"0\" rspace=\"0\"");
        } else {
          formula_operand(relation, ctx);
        }
        relation = "<mover>" + relation + "<mrow>" + top + "</mrow></mover>";
      } else {
        new_level();
        argument(relation, ctx);
        relation = "<sup>" + top + "</sup>" + relation;
      }
      after_operand_ = operand_before;
      atom_ = atom_before;
      spaced(out, relation, true, ctx);
      break;
    }
    case negation:
      negated_relation(out, ctx);
      break;
    case math_ord:
      if (ctx.formula) out += "<mrow>";
      new_level();
      argument(out, ctx);
      if (ctx.formula) out += "</mrow>";
      after_operand_ = true;
      break;
    case math_punct:
      argument(out, ctx);
      if (ctx.formula) {
        math_space(out, kThinWidth);
      } else {
        out += kThin;
      }
      after_operand_ = false;
      break;
    case style_choice:
      skip_argument();
      argument(out, ctx);
      skip_argument();
      skip_argument();
      break;
    case modulus:
      if (ctx.formula) {
        math_space(out, "1em");
        math_token(out, "mo", "(", kNaturalFence);
        math_token(out, "mi", "mod", " class=\"fn-name\"");
        math_space(out, "0.3333em");
        formula_operand(out, ctx);
        math_token(out, "mo", ")", kNaturalFence);
      } else {
        out += " (<span class=\"fn-name\">mod</span> ";
        argument(out, ctx);
        out += ')';
      }
      after_operand_ = true;
      break;
    case math_char: {
      // "\mathchar"0141": class, family and position in four hexadecimal digits
      const int code = read_number();
      if (code >= 0) font_glyph(out, font_character((code >> 8) & 15, code & 255), ctx);
      after_operand_ = true;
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
    default:
      return false;
  }
  return true;
}

}  // namespace html
