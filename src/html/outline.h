// The outline of a page: what its beginning shows but only its end makes
// certain (which modules have anchors, the table of contents, whether an
// index and a module list follow).  The page keeps its body until the end
// of the document and writes its beginning then.
#pragma once

#include <string>
#include <string_view>

#include "html/links.h"
#include "html/macros.h"
#include "html/renderer.h"

namespace html {

struct Outline {
  ModuleAnchors anchors;
  std::string contents;  // items of the table of contents, with link markers
  bool has_index = false;
  bool has_names = false;

  bool operator==(const Outline&) const = default;
};

// The head of a module after "\M" or "\N": its number, the mark of a
// change, the period.
struct ModuleHead {
  std::string_view digits;
  int number = 0;  // 0 when the digits are no module number
  bool changed = false;
};
ModuleHead read_module_head(TokenStream& in);

// The title of a starred module, up to its period; closers is where the
// renderer's outer font switches close while it lasts.
std::string read_module_title(TokenStream& in, Renderer& renderer, Closers& closers);

// Adds a starred module to the table of contents.
void append_contents_item(std::string& contents, const ModuleHead& head, std::string_view title);

}  // namespace html
