// Alignments: "\halign" as a table of boxes, each cell rendered apart.
#include "html/renderer_common.h"
#include "html/renderer.h"

#include <memory>

namespace html {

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
// The "\tabskip" in force at a column's "&" (or at the "\cr") is the space
// after that column.
void Renderer::halign(std::string& out, const Context& ctx) {
  skip_size();
  if (in_.peek().kind != TokenKind::begin_group) return;
  in_.skip();
  struct Column {
    std::vector<Token> before, after;
    std::string_view align;
    std::string skip;  // the space after the column, a CSS length (none: empty)
  };
  std::vector<Column> columns(1);
  // the preamble, as written
  bool after = false;
  std::string tabskip;
  for (int depth = 0;;) {
    Token t = in_.next_raw();
    if (ends_definition(t)) {
      in_.unread_raw(t);
      return;
    }
    if (t.kind == TokenKind::control && (t.text == "cr" || t.text == "crcr") && depth == 0) {
      columns.back().skip = tabskip;
      break;
    }
    if (t.kind == TokenKind::begin_group) ++depth;
    if (t.kind == TokenKind::end_group && --depth < 0) return;
    if (t.is_control("tabskip") && depth == 0) {
      tabskip = peek_length(true);
      if (tabskip.starts_with('-')) tabskip.clear();  // columns never overlap
      skip_value(true);
      continue;
    }
    if (t.is_char('&') && depth == 0) {
      columns.back().skip = tabskip;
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
      out += '"';
      if (!c.skip.empty()) out += " style=\"padding-right:" + c.skip + '"';
      out += '>';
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

// "{row\cr row\cr}" after "\eqalign", "\cases"...: the cells of each row,
// as written; "}" ends them.
std::vector<std::vector<std::vector<Token>>> Renderer::array_rows() {
  std::vector<std::vector<std::vector<Token>>> rows;
  Token t = in_.next_raw();
  while (t.kind == TokenKind::space) t = in_.next_raw();
  if (t.kind != TokenKind::begin_group) {
    in_.unread_raw(t);
    return rows;
  }
  rows.emplace_back(1);
  for (int depth = 0;;) {
    t = in_.next_raw();
    if (ends_definition(t)) {
      in_.unread_raw(t);
      break;
    }
    if (t.kind == TokenKind::begin_group) ++depth;
    if (t.kind == TokenKind::end_group && --depth < 0) break;
    if (depth == 0 && t.is_char('&')) {
      rows.back().emplace_back();
    } else if (depth == 0 && (t.is_control("cr") || t.is_control("crcr"))) {
      rows.emplace_back(1);
    } else {
      rows.back().back().push_back(t);
    }
  }
  // the row after the last "\cr" is empty
  auto blank = [](const std::vector<Token>& cell) {
    for (const Token& x : cell)
      if (x.kind != TokenKind::space && x.kind != TokenKind::paragraph) return false;
    return true;
  };
  if (rows.back().size() == 1 && blank(rows.back()[0])) rows.pop_back();
  return rows;
}

// "\eqalign{a&=b\cr c&=d\cr}": the rows of a formula in columns, each
// cell a formula (or text) of its own; the layout is the vocabulary's (a
// fence, the columns, a fence).
void Renderer::math_array(std::string& out, std::string_view layout, const Context& ctx) {
  std::string_view open, close;
  if (!layout.empty() && std::string_view("({[|").find(layout.front()) != std::string_view::npos) {
    open = layout.substr(0, 1);
    layout.remove_prefix(1);
  }
  if (!layout.empty() && std::string_view(")}]|").find(layout.back()) != std::string_view::npos) {
    close = layout.substr(layout.size() - 1);
    layout.remove_suffix(1);
  }
  const auto rows = array_rows();
  if (ctx.tables >= kMaxTables) return;  // nested deeper: nothing shown
  Context math = ctx;
  ++math.tables;
  const Context text = text_context(math);
  const bool formula = ctx.formula;
  if (formula && !open.empty()) {
    out += "<mrow>";
    math_token(out, "mo", open, kTallFence);
  } else {
    out += open;
  }
  out += formula ? "<mtable class=\"array\">" : "<span class=\"table array\">";
  for (const auto& row : rows) {
    out += formula ? "<mtr>" : "<span class=\"tr\">";
    for (size_t i = 0; i < row.size(); ++i) {
      const char kind = layout.empty() ? 'c' : layout[i < layout.size() ? i : layout.size() - 1];
      out += formula ? "<mtd class=\"" : "<span class=\"td ";
      out += kind;
      out += "\">";
      std::vector<Token> cell = row[i];
      if (kind == 't') {
        std::string html;
        render_tokens(html, std::move(cell), text);
        if (formula) {
          text_with_formulas(out, html);
        } else {
          out += html;
        }
      } else {
        if (kind == 'j') {  // going on after the column before: "{}" begins it
          cell.insert(cell.begin(), {Token(TokenKind::begin_group, "{"), Token(TokenKind::end_group, "}")});
        }
        render_tokens(out, std::move(cell), math);
      }
      out += formula ? "</mtd>" : "</span>";
    }
    out += formula ? "</mtr>" : "</span>";
  }
  out += formula ? "</mtable>" : "</span>";
  if (formula && !open.empty()) {
    if (!close.empty()) math_token(out, "mo", close, kTallFence);
    out += "</mrow>";
  } else {
    out += close;
  }
  after_operand_ = true;
}

// The commands of alignments.
bool Renderer::alignment_command(std::string& out, const Token&, const Rule& rule, const Context& ctx) {
  using enum Action;
  switch (rule.action) {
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
    case math_array:
      this->math_array(out, rule.html, ctx);
      break;
    default:
      return false;
  }
  return true;
}

}  // namespace html
