// The whole page: the document's text in, one html page out.
#pragma once

#include <string>
#include <string_view>

namespace html {

struct PageOptions {
  // The title when the document defines none (the document's file name).
  std::string fallback_title = "Документ";
};

// text: the document in UTF-8, without control characters other than line
// ends and tabs (see document.h).
std::string render_page(std::string_view text, const PageOptions& options = {});

}  // namespace html
