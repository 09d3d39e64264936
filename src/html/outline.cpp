/*
 * Reads a module's head and, for a starred one, its title, and turns both into an item of the
 * contents. The head must be read first, as both take their tokens from one stream.
 */
#include "html/outline.h"

namespace html {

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

std::string read_module_title(TokenStream& in, Renderer& renderer, Closers& closers) {
  std::string title;
  Context ctx;
  closers.clear();
  // Still set on return, so the caller must give the renderer other closers before these go away.
  renderer.set_closers(&closers);
  for (;;) {
    const Token& t = in.peek();
    if (t.is_char('.')) {
      in.skip();
      break;
    }
    // A token the renderer does not take ends the title too, without a period.
    if (!renderer.item(title, ctx)) break;
  }
  closers.close(title);
  size_t first = title.find_first_not_of(' ');
  // A title of nothing but blanks becomes empty.
  title.erase(0, first == std::string::npos ? title.size() : first);
  while (title.ends_with(" ")) title.pop_back();
  return title;
}

void append_contents_item(std::string& contents, const ModuleHead& head, std::string_view title) {
  // Such a module gets no anchor, so its item would have nothing to link to.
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

}  // namespace html
