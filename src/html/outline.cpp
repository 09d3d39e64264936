#include "html/outline.h"

namespace html {
namespace {

bool is_letter_byte(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80; }

// True when line begins with the control word "\name".
bool starts_with_control(std::string_view line, std::string_view name) {
  if (line.size() < name.size() + 1 || line[0] != '\\' || line.substr(1, name.size()) != name) return false;
  return line.size() == name.size() + 1 || !is_letter_byte(static_cast<unsigned char>(line[name.size() + 1]));
}

}  // namespace

ModuleHead read_module_head(TokenStream& in) {
  ModuleHead head;
  if (in.peek().kind == TokenKind::space) in.skip();
  if (in.peek().kind == TokenKind::run) head.digits = in.next().text;
  if (in.peek().is_control("*")) {
    in.skip();
    head.changed = true;
  }
  if (in.peek().is_char('.')) in.skip();
  if (in.peek().kind == TokenKind::space) in.skip();
  head.number = Renderer::parse_number(head.digits);
  return head;
}

std::string read_module_title(TokenStream& in, Renderer& renderer, std::string& closers) {
  std::string title;
  Context ctx;
  closers.clear();
  renderer.set_closers(&closers);
  for (;;) {
    const Token& t = in.peek();
    if (t.is_char('.')) {
      in.skip();
      break;
    }
    if (!renderer.item(title, ctx)) break;
  }
  title += closers;
  closers.clear();
  size_t first = title.find_first_not_of(' ');
  title.erase(0, first == std::string::npos ? title.size() : first);
  while (title.ends_with(" ")) title.pop_back();
  return title;
}

void append_contents_item(std::string& contents, const ModuleHead& head, std::string_view title) {
  if (head.number <= 0) return;
  contents += "<li>";
  append_module_link_open(contents, head.number);
  contents += "<span class=\"num\">";
  contents += head.digits;
  contents += "</span> ";
  contents += title;
  append_module_link_close(contents, head.number);
  contents += "</li>\n";
}

Outline sketch_outline(std::string_view text, const Vocabulary& vocabulary, const MacroTable& macros,
                       size_t expansion_budget) {
  Outline outline;
  MacroTable own_macros = macros;  // a title may define more; the page's table stays as it is
  size_t budget = expansion_budget;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.size() < 2 || line[0] != '\\') continue;
    const bool starred = starts_with_control(line, "N");
    if (starred || starts_with_control(line, "M")) {
      TokenStream in(text.substr(line.data() - text.data() + 2), vocabulary, own_macros, budget);
      const ModuleHead head = read_module_head(in);
      if (head.number > 0) outline.anchors.add(head.number);
      if (starred) {
        Renderer renderer(in, vocabulary, own_macros);
        std::string closers;
        append_contents_item(outline.contents, head, read_module_title(in, renderer, closers));
        renderer.set_closers(nullptr);
      }
      budget = in.budget();
    } else if (starts_with_control(line, "inx")) {
      outline.has_index = true;
    } else if (starts_with_control(line, "fin")) {
      outline.has_names = true;
    }
  }
  return outline;
}

}  // namespace html
