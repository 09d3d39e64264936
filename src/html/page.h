// The whole page: the document's text in, one html page out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "html/renderer.h"

namespace html {

struct PageOptions {
  // The title when the document defines none (the document's file name).
  std::string fallback_title = "Документ";
  // The text macros may make, beyond four times the document's bytes:
  // expansion past it ends the page there (see TokenStream).
  size_t expansion_allowance = size_t{1} << 20;
};

// What the run should tell its user about the page.
struct PageReport {
  bool cut = false;  // the expansion budget ran out: the page ends there
  int modules = 0;   // modules the document holds
  UnknownReport unknown;
};

// Where the page goes, piece by piece.
class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual void write(std::string_view html) = 0;
};

// text: the document in UTF-8, without control characters other than line
// ends and tabs (see document.h).
PageReport write_page(std::string_view text, const PageOptions& options, PageSink& sink);
std::string render_page(std::string_view text, const PageOptions& options = {}, PageReport* report = nullptr);

}  // namespace html
