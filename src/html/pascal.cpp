// Pascal: identifiers, reserved words, strings and constants, comments,
// module names and lists of module numbers, and the commands that lay out
// a code part.
#include "html/renderer_common.h"
#include "html/renderer.h"

namespace html {

// Gives 0 for anything that is not one to six decimal digits, so 0 doubles as "no module number"
// and callers test for number > 0. The cap of six digits keeps the result at 999999 or less, well
// inside an int: "042" gives 42, while "1234567" and an empty string give 0.
int Renderer::parse_number(std::string_view digits) {
  if (!all_digits(digits) || digits.size() > 6) return 0;
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

// The argument of a string or a constant, shown as written: an escaped
// character stands for itself.
void Renderer::literal_argument(std::string& out) {
  if (in_.peek().kind != TokenKind::begin_group) return;
  in_.skip();
  int depth = 1;
  for (;;) {
    const Token& t = in_.peek();
    // An unclosed brace must not swallow the rest of the document, so the end, a paragraph or a
    // frame command stops the loop and stays unread for the caller. What was gathered so far
    // remains in out.
    if (t.kind == TokenKind::end || t.kind == TokenKind::paragraph) return;
    if (t.kind == TokenKind::control && t.text_rule && is_frame(t.text_rule->action)) return;
    Token tok = in_.next();
    switch (tok.kind) {
      case TokenKind::begin_group:
        ++depth;
        out += '{';
        break;
      case TokenKind::end_group:
        // The outer pair of braces is dropped and inner pairs are kept: "{a{b}c}" yields "a{b}c".
        if (--depth == 0) return;
        out += '}';
        break;
      case TokenKind::control:
        // Only a single character that is no letter loses its backslash: "\{" becomes "{", while
        // "\a" and "\begin" keep theirs. Such an escaped brace arrives as a control token, so it
        // does not change depth.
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

// The argument of "\.", typewriter text: typeset as text is, but that a
// control sequence of one character other than a letter stands for the
// character ("\\", "\{", "\ "); one character without braces ("\.a").
void Renderer::string_argument(std::string& out, const Context& ctx) {
  Context inner = text_context(ctx);
  inner.string = true;
  // A whole run would be rendered as one item, so the unbraced form takes just its first
  // character: of "\.abc" the string is "a", and "bc" goes back to the stream.
  if (in_.peek().kind == TokenKind::run) {
    append_escaped(out, first_character());
  } else {
    argument(out, inner);
  }
}

// A name: "{name}" or a single letter.
void Renderer::name_argument(std::string& out, std::string_view open, std::string_view close,
                             const Context& ctx) {
  out += open;
  if (in_.peek().kind == TokenKind::begin_group) {
    // group() expects the opening brace to have been read already and itself reads up to the
    // closing one.
    in_.skip();
    group(out, text_context(ctx));
  } else {
    // When the next token is no run this adds nothing, and the element is written empty.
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
      // The colon belongs to neither the list nor the name. Without one, the token that ended the
      // list becomes the start of the name.
      if (t.is_char(':')) in_.skip();
      break;
    }
  }
  std::string name;
  Context inner = text_context(ctx);
  inner.name = true;
  // A depth above 0 keeps a paragraph token from ending the name, and lets "$" open a formula even
  // in a code part, where item() ignores it at depth 0.
  if (inner.depth < kMaxDepth) ++inner.depth;
  Closers closers;
  Closers* saved = closers_;
  // Font switches inside the name collect their closing tags here, so they end with the name. With
  // level_ null, the name belongs to no group that an "\over" could divide. Both pointers must be
  // put back before this method returns, since closers is a local.
  closers_ = &closers;
  Level* saved_level = level_;
  level_ = nullptr;
  while (item(name, inner)) {
  }
  closers.close(name);
  closers_ = saved;
  level_ = saved_level;
  // item() also stops at the end of the text or at a frame command; those stay unread.
  if (in_.peek().is_control("X")) in_.skip();

  // The first number alone decides: an empty list, or a first entry that parsed to 0, shows the
  // name as undefined and writes none of the numbers.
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

// Each pass of the loop either reads a token or leaves it, so the list ends at the first token
// that does not fit, which stays unread; a closing "." is read. The entries hold only views of
// their digits, so the text behind the tokens must outlive the list.
std::vector<ModuleRef> Renderer::module_refs() {
  std::vector<ModuleRef> refs;
  // Reads one number with its optional "\*", or returns false with nothing consumed.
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
      // The result is ignored on purpose: brackets without a number add no entry, and the list
      // goes on after them.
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
    // An entry whose number is 0 is still shown, but as plain digits without a link.
    if (r.number > 0) append_module_link_open(out, r.number);
    if (r.defining) out += "<span class=\"def\">";
    out += r.digits;
    if (r.defining) out += "</span>";
    if (r.number > 0) append_module_link_close(out, r.number);
    if (r.changed) out += "<span class=\"chg\">*</span>";
  }
}

// The commands of Pascal and of code parts.
bool Renderer::pascal_command(std::string& out, const Token& t, const Rule& rule, const Context& ctx) {
  using enum Action;
  switch (rule.action) {
    case changed_mark:
      open_text(out, ctx);
      out += "<span class=\"chg\">*</span>";
      close_text(out, ctx);
      break;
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
        // name_argument() has just set the flag, but a reserved word is no operand for what
        // follows it.
        after_operand_ = false;
      } else if (ctx.formula) {
        math_token(out, "mo", "&amp;");
      } else {
        out += "&amp;";
      }
      break;
    }
    case string: {
      // The string is built apart because in a formula it may itself contain formulas, which
      // text_with_formulas() has to lift out of the <mtext>.
      std::string text;
      string_argument(text, ctx);
      if (ctx.formula) {
        text_with_formulas(out, text, "<mtext class=\"str\">");
      } else {
        out += "<code class=\"str\">";
        out += text;
        out += "</code>";
      }
      after_operand_ = true;
      break;
    }
    case verbatim: {
      const std::string_view element = ctx.formula ? "mtext" : "code";
      out += '<';
      out += element;
      out += " class=\"verb\">";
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
      // The this-> is needed: "using enum Action" brings in an enumerator of the same name, which
      // hides the method here.
      this->module_name(out, ctx);
      break;
    case octal:
    case hex:
      if (ctx.formula) {
        // <msub> takes exactly two children, the constant and its base, so the base gets an <mn>
        // of its own. An octal argument "{17}" gives 17 with a subscript 8.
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
      // The exponent starts afresh, with no operand before it; the flag from before the command
      // comes back afterwards, whatever the exponent ended with.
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
      // Outside a code part layout_ is null, and the layout commands do nothing.
      if (layout_) layout_->indent();
      break;
    case outdent:
      if (layout_) layout_->outdent();
      break;
    case backup:
      if (layout_) layout_->backup();
      break;
    case opt_break:
      // Called only to consume the character; its result is dropped. The rest of a longer run
      // stays to be rendered.
      first_character();  // the cost of the break
      if (!ctx.formula) out += "<wbr>";
      break;
    case break_space:
      out += ctx.formula ? kWordSpace : std::string_view(" ");
      break;
    case force:
    case big_force:
      // Only at depth 0 of a code part does the break reach the layout, and the open font switches
      // are closed first so that their tags land before it. Deeper down, the elements of the
      // groups around are still open, so the break is only a space in a formula or a <br> in text.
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
    default:
      // Nothing has been read or written at this point, so control() can offer the same command to
      // alignment_command() next.
      return false;
  }
  return true;
}

}  // namespace html
