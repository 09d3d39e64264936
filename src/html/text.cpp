// Paragraphs and text: the prose with its ligatures, letters in math,
// font switches, accents, boxes, centred lines and hanging paragraphs.
#include "html/renderer_common.h"
#include "html/renderer.h"

namespace html {
namespace {

// Characters that stand for themselves in prose (see character()): neither
// the start of a ligature nor in need of an escape.
struct PlainInProse {
  // Indexed by unsigned byte; what the constructor leaves false, control bytes and all bytes from
  // 0x80 up included, is not plain.
  bool table[256] = {};
  constexpr PlainInProse() {
    for (int c = 0x20; c < 0x7F; ++c) table[c] = true;
    // The markup characters must be here because prose_text() copies plain text without escaping
    // it; the dashes, quotes, comma and angle brackets because character() has to see them to join
    // them.
    for (char c : std::string_view("-`',<>&\""))
      table[static_cast<unsigned char>(c)] = false;
  }
};
constexpr PlainInProse kPlainInProse;

}  // namespace

// An empty glyph stands for a font position with nothing to show, and returning early keeps an
// empty mi element out of the formula.
void font_glyph(std::string& out, std::string_view glyph, const Context& ctx) {
  if (glyph.empty()) return;
  std::string escaped;
  append_escaped(escaped, glyph);
  if (ctx.formula) {
    math_token(out, "mi", escaped);
  } else {
    out += escaped;
  }
}

namespace {

// "xii" for 12; nothing for a number that is not positive.
std::string roman_numeral(int n) {
  // The values must fall from first to last, with the subtractive pairs such as 900 and 4 in their
  // places, or the greedy loop would write 9 as "viiii".
  static constexpr struct {
    int value;
    const char* figures;
  } kFigures[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                  {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
  std::string s;
  // Takes the largest value that still fits, again and again: 1994 gives m, cm, xc, iv. The size
  // test bounds the result for huge numbers: 70000 stops after 64 m's.
  for (const auto& f : kFigures)
    for (; n >= f.value && s.size() < 64; n -= f.value) s += f.figures;
  return s;
}

}  // namespace

// Works on bytes, not code points, and adds to running totals, so each stretch of text must be
// passed in only once.
void Renderer::count_letters(std::string_view text) {
  for (char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    // 0xD0 and 0xD1 are the UTF-8 lead bytes of the basic Cyrillic letters. Continuation bytes lie
    // in 0x80 to 0xBF and match neither test, so a two-byte letter counts once. Setting bit 0x20
    // folds A to Z onto a to z.
    if (b == 0xD0 || b == 0xD1) ++cyrillic_;
    else if ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') ++latin_;
  }
}

// Remembers where its output starts so that only the new text is counted; the view is taken after
// the appending is over, since growth may move the buffer.
void Renderer::prose(std::string& out) {
  const size_t from = out.size();
  prose_text(out);
  count_letters(std::string_view(out).substr(from));
}

void Renderer::prose_text(std::string& out) {
  // The first token is taken without a test of its kind, so the caller must have checked that it
  // is a blank or text that needs no escape.
  const Token t = in_.next();
  out += t.kind == TokenKind::space ? std::string_view(" ") : t.text;
  for (;;) {
    const PlainText more = in_.plain_text(kPlainInProse.table);
    // Each round adds a whole stretch of plain characters; goes_on means that a blank and possibly
    // more text follow, so the blank is written here.
    out += more.text;
    if (!more.goes_on) break;
    out += ' ';
  }
}

void Renderer::run(std::string& out, std::string_view text, const Context& ctx) {
  if (!ctx.math) {
    out += text;  // letters, digits, blanks: nothing to escape
    // Program text is left out of the count, which therefore reflects the language of the prose
    // alone.
    if (!ctx.pascal) count_letters(text);
    return;
  }
  // In math letters are italic and blanks do not count; in a formula each
  // letter is a variable of its own and a run of digits a number.
  size_t i = 0;
  // The same text comes out in two ways: "ab12" becomes mi a, mi b, mn 12 in a formula, but an
  // italic "ab" followed by a plain 12 in other math. Each branch moves i forward by at least one
  // byte, so the loop ends.
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ' ') {
      ++i;
    } else if (c >= '0' && c <= '9') {
      size_t j = i;
      while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
      if (ctx.formula) {
        // The offset passed is where the token will begin, so this must come before math_token()
        // appends to out.
        set_atom(out.size(), Atom::plain);
        math_token(out, "mn", text.substr(i, j - i));
      } else {
        out += text.substr(i, j - i);
      }
      i = j;
    } else if (ctx.formula) {
      size_t n = utf8_length(c);
      // A character cut off at the end of the text announces more bytes than are left; the clamp
      // keeps i from running past the end.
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
  // Recorded for the sign that may follow: a binary symbol gets its space only after an operand.
  after_operand_ = true;
}

void Renderer::character(std::string& out, char c, const Context& ctx) {
  // Tested before everything else, so that two hyphens or quotes in typewriter text are not joined
  // into one.
  if (ctx.string) {  // typewriter text: every character as it is
    append_escaped(out, std::string_view(&c, 1));
    return;
  }
  if (!ctx.pascal) {
    // prose: the ligatures of dashes and quotes
    auto next_is = [&](char d) {
      // The next token is consumed only when it matches; otherwise it stays in the stream to be
      // handled on its own.
      if (in_.peek().is_char(d)) {
        in_.skip();
        return true;
      }
      return false;
    };
    switch (c) {
      case '-':
        // The second hyphen is already consumed when the third is looked for: two give an en dash,
        // three an em dash, and of four the last is left over as a plain hyphen.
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
        // A single comma leaves the switch and is written by the common append below.
        break;
      case '<': out += next_is('<') ? "\u00AB" : "&lt;"; return;
      case '>': out += next_is('>') ? "\u00BB" : "&gt;"; return;
      default: break;
    }
    append_escaped(out, std::string_view(&c, 1));
    return;
  }
  // Has to precede the test of ctx.math, whose branch writes plain HTML text and not MathML
  // elements.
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
      // After a separator a new operand is awaited, so the minus in "a,-b" is a sign and not a
      // subtraction.
      case ',': out += ",\u2009"; after_operand_ = false; return;
      case ';': out += ";\u2009"; after_operand_ = false; return;
      case '\'': out += "\u2032"; return;
      // Brackets steer the sign that follows: in "(-x)" the minus comes after no operand, in
      // "(x)-y" it comes after one.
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
  // A full stop leaves the state as it was; any other character that gets here counts as an
  // operand.
  after_operand_ = c == '.' ? after_operand_ : true;
}

// "\lowercase{...}", "\uppercase{...}": the Latin letters of the text
// (not of its markup) change case.
void Renderer::case_change(std::string& out, bool upper, const Context& ctx) {
  // The argument is rendered straight into out first, and the letters from this offset on are then
  // changed in place.
  const size_t start = out.size();
  argument(out, ctx);
  // Tags and entities are passed over, since a changed entity name would no longer be recognised:
  // raising "a&amp;b" gives "A&amp;B".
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

// The commands of text.
bool Renderer::text_command(std::string& out, const Token&, const Rule& rule, const Context& ctx) {
  using enum Action;
  switch (rule.action) {
    case glue: {
      // The width is looked at before skip_value() moves past it. The amount is consumed even when
      // no space is written, or it would show up as text.
      const std::string width = peek_length(false);
      skip_value(false);
      if (!width.empty() && !ctx.formula) out += "<span style=\"margin-left:" + width + "\"></span>";
      break;
    }
    case center:
      open_text(out, ctx);
      out += "<span class=\"center\">";
      argument(out, text_context(ctx));
      out += "</span>";
      close_text(out, ctx);
      break;
    case character:  // a position of the text font
      font_glyph(out, font_character(0, read_number()), ctx);
      after_operand_ = true;
      break;
    case hex_box: {
      // three hexadecimal digits: the font, the position in it
      std::string_view digits = in_.peek().kind == TokenKind::run ? in_.peek().text : std::string_view();
      std::string_view code = digits.substr(0, 3);
      if (code.size() == 3) {
        in_.skip();
        // Only three digits belong to the command: of "2785" the "5" goes back to the stream as
        // text. With fewer than three nothing is consumed and nothing shown.
        if (digits.size() > 3) in_.unread({TokenKind::run, digits.substr(3)});
        auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99; };
        const int family = hex(code[0]), position = hex(code[1]) * 16 + hex(code[2]);
        if (family < 16 && position < 256) font_glyph(out, font_character(family, position), ctx);
      }
      break;
    }
    case at_sign:
      if (in_.peek().is_char('!')) in_.skip();
      font_glyph(out, rule.html, ctx);
      after_operand_ = true;
      break;
    case number: {
      const int n = read_number();
      // A negative result means that no number could be read. A control sequence is then dropped
      // as the register's name, while another token goes back.
      if (n < 0) {  // "\number\count": a register, whose value is the print's
        Token reg = in_.next_raw();
        if (reg.kind != TokenKind::control) in_.unread_raw(reg);
        break;
      }
      std::string digits = rule.html == "i" ? roman_numeral(n) : std::to_string(n);
      // Zero has no roman figures, so the text can be empty here, and the test avoids an empty mn
      // element.
      if (ctx.formula && !digits.empty()) {
        math_token(out, "mn", digits);
      } else {
        out += digits;
      }
      after_operand_ = true;
      break;
    }
    case phantom:  // the argument takes its room and shows nothing
      if (ctx.formula) {
        out += "<mphantom>";
        formula_operand(out, ctx);
        out += "</mphantom>";
      } else {
        out += "<span class=\"phantom\">";
        argument(out, ctx);
        out += "</span>";
      }
      break;
    case shown:
      if (ctx.formula) {
        formula_operand(out, ctx);
      } else {
        argument(out, ctx);
      }
      break;
    case lowercase:
    case uppercase:
      case_change(out, rule.action == uppercase, ctx);
      break;
    case hang:
      // This command carries an amount, which has to be read past so that it is not printed; the
      // others handled here have none.
      if (rule.name == "hangindent") skip_value(true);
      if (!ctx.math && !layout_) paragraph_class_ = "hang";
      break;
    case item:
    case text_indent:
      // The names p.hang and p.hang2 in the style sheet set the indents: itemitem hangs 3.5em
      // deep, the others 2em.
      if (!ctx.math && !layout_) paragraph_class_ = rule.name == "itemitem" ? "hang2" : "hang";
      open_text(out, ctx);
      out += "<span class=\"label\">";
      argument(out, text_context(ctx));
      out += "</span>";
      close_text(out, ctx);
      while (in_.peek().kind == TokenKind::space) in_.skip();
      break;
    case font:
      if (ctx.formula) {
        // a style for the rest of the group: "i", "b", "code", "span"...
        // named by the element, or by its class when it has one
        std::string_view style = rule.html.substr(0, rule.html.find(' '));
        // The class, when there is one, takes precedence over the element name: "i" gives f-i,
        // while a span of class "sf" gives f-sf, the names the style sheet selects by.
        if (const size_t c = rule.html.find("class=\""); c != std::string_view::npos) {
          style = rule.html.substr(c + 7);
          style = style.substr(0, style.find('"'));
        }
        out += "<mrow class=\"f-";
        out += style;
        out += "\">";
        closers_->push("mrow");
        set_atom(std::string::npos, Atom::plain);
      } else {
        out += '<';
        out += rule.html;
        out += '>';
        // Only the element name is kept, without attributes, because a closing tag can hold
        // nothing more.
        closers_->push(rule.html.substr(0, rule.html.find(' ')));
      }
      break;
    case accent: {
      std::string letter;
      Context inner = ctx;
      // The nesting depth grows with each accent inside an accent and stops at kMaxDepth.
      if (inner.depth < kMaxDepth) ++inner.depth;
      if (in_.peek().kind == TokenKind::run) {
        // Of a run only the first character takes the accent; the remaining letters are ordinary
        // text.
        letter = first_character();
      } else {
        argument(letter, inner);
      }
      if (!letter.empty() && letter[0] != '<') {
        size_t n = utf8_length(static_cast<unsigned char>(letter[0]));
        // A combining mark belongs after the character it modifies, so it goes in behind the whole
        // first UTF-8 character: after byte 1 for "e", after byte 2 for a Cyrillic letter.
        letter.insert(n < letter.size() ? n : letter.size(), rule.html);
        if (ctx.formula) {
          math_token(out, "mi", letter);
          break;
        }
      }
      out += letter;
      break;
    }
    case footnote:
      this->footnote(out, rule.name == "footnote", ctx);
      break;
    case string_of: {
      // "\string\x": the control sequence as written, one character otherwise
      Token t = in_.next_raw();
      std::string shown;
      if (t.kind == TokenKind::control) {
        shown = "\\";
        append_escaped(shown, t.text);
      } else if ((t.kind == TokenKind::run || t.kind == TokenKind::character) && !t.text.empty()) {
        const size_t n = std::min(utf8_length(static_cast<unsigned char>(t.text[0])), t.text.size());
        // What follows the first character returns to the stream, so of a run "abc" the "a" is
        // shown here and "bc" is read next.
        if (n < t.text.size()) in_.unread_raw({t.kind, t.text.substr(n)});
        append_escaped(shown, t.text.substr(0, n));
      } else {
        in_.unread_raw(t);
      }
      open_text(out, ctx);
      out += shown;
      close_text(out, ctx);
      after_operand_ = true;
      break;
    }
    case paragraph:
    case line_break:
    case code_end:
      if (!ctx.formula) out += "<br>";
      break;
    // Nothing to write, yet the command counts as handled and the method returns true.
    case skip:
      break;
    case box: {
      skip_size();
      if (ctx.formula) {
        // In a formula the text is rendered into a string of its own first, because
        // text_with_formulas() needs it complete before it can place it among the MathML.
        std::string text;
        argument(text, text_context(ctx));
        text_with_formulas(out, text);
      } else {
        argument(out, text_context(ctx));
      }
      break;
    }
    default:
      // Nothing has been read or written at this point, so the caller can still offer the command
      // elsewhere.
      return false;
  }
  return true;
}

// "\footnote" has been read: its mark stands here, linked to its text,
// which follows the module.
void Renderer::footnote(std::string& out, bool mark_here, const Context& ctx) {
  Context inner = text_context(ctx);
  if (inner.depth < kMaxDepth) ++inner.depth;
  std::string mark, text;
  argument(mark, inner);
  argument(text, inner);
  if (!mark_here) {
    // The text alone gets neither number nor id, since no mark on the page would link to it.
    notes_ += "<p class=\"note\">" + mark + " " + text + "</p>\n";
    return;
  }
  // The number is taken after both arguments are rendered, so a footnote met inside them gets the
  // lower number and its text enters notes_ first, which keeps the notes in numerical order.
  const std::string id = std::to_string(++footnotes_);
  open_text(out, ctx);
  // The two ids point at each other: for note 1 the mark is fnr1 and links to fn1, and the note
  // written below links back to fnr1.
  out += "<sup class=\"fnmark\"><a id=\"fnr" + id + "\" href=\"#fn" + id + "\">" + mark + "</a></sup>";
  close_text(out, ctx);
  notes_ += "<p class=\"note\" id=\"fn" + id + "\"><a href=\"#fnr" + id + "\">" + mark + "</a> " + text + "</p>\n";
}

}  // namespace html
