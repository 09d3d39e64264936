// The whole page: the document's text in, one html page out.
#pragma once

#include <string>
#include <string_view>

namespace html {

struct PageOptions {
  // The title when the document defines none (the document's file name).
  std::string fallback_title = "Документ";
};

// Where the page goes, piece by piece.
class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual void write(std::string_view html) = 0;
  // Drops what has been written: the page begins again.
  virtual void restart() = 0;
};

// text: the document in UTF-8, without control characters other than line
// ends and tabs (see document.h).
void write_page(std::string_view text, const PageOptions& options, PageSink& sink);
std::string render_page(std::string_view text, const PageOptions& options = {});

}  // namespace html
