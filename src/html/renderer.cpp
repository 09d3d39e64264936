// The renderer's core: items, groups and arguments, and the dispatch of a
// control sequence to the room that interprets its action.  The rooms:
// text.cpp (paragraphs and text), formula.cpp (formulas and MathML),
// pascal.cpp (Pascal and module names), definitions.cpp (definitions and
// values), alignment.cpp (alignments).
#include "html/renderer_common.h"
#include "html/renderer.h"

#include <algorithm>

namespace html {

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
      if (ctx.string && tok.text.size() == 1 && !((tok.text[0] | 0x20) >= 'a' && (tok.text[0] | 0x20) <= 'z')) {
        append_escaped(out, tok.text);  // "\{" in typewriter text
      } else if (const Rule* rule = tok.rule(ctx.pascal)) {
        control(out, tok, *rule, ctx);
      } else if (is_conditional_name(tok.text)) {
        conditional(tok.text, ctx);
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

void Renderer::unknown(std::string& out, std::string_view name, const Context& ctx) {
  if (report_) report_->note(name, module_);
  open_text(out, ctx);
  out += "<span class=\"cs\">\\";
  append_escaped(out, name);
  out += "</span>";
  close_text(out, ctx);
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

// What a control sequence does is the vocabulary's rule; each room knows
// the actions of its concern.
void Renderer::control(std::string& out, const Token& t, const Rule& rule, const Context& ctx) {
  if (setup_command(out, t, rule, ctx) || text_command(out, t, rule, ctx) || formula_command(out, t, rule, ctx) ||
      pascal_command(out, t, rule, ctx) || alignment_command(out, t, rule, ctx)) {
    return;
  }
  unknown(out, t.text, ctx);  // the frame of the document is handled by the page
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

