/*
 * Builds code lines as HTML blocks: text gathers in one pending line, which force() closes into
 * the stored lines and finish() wraps into the output.
 */
#include "html/code_layout.h"

#include <string_view>

#include "html/touching.h"

namespace html {
namespace {

// True when the html shows nothing: blanks, thin spaces and break hints.
bool shows_nothing(std::string_view html) {
  while (!html.empty()) {
    if (html[0] == ' ') {
      html.remove_prefix(1);
    } else if (html.starts_with("\u2009")) {
      html.remove_prefix(std::string_view("\u2009").size());
    } else if (html.starts_with("<wbr>")) {
      html.remove_prefix(5);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

void CodeLayout::force(bool big) {
  // blanks after a break do not count
  size_t first = line_.find_first_not_of(' ');
  if (first != 0) line_.erase(0, first == std::string::npos ? line_.size() : first);
  if (shows_nothing(line_)) {
    // A blank line yields no block, but a big break is remembered, so several in a row give one
    // gap.
    gap_ = gap_ || big;
  } else {
    int start = start_ - backups_;
    if (start < 0) start = 0;
    // With start_ 2, one backup and level_ 3, start is 1 and hang is 4.
    int hang = (level_ > start ? level_ : start) + 1;
    lines_ += gap_ ? "<div class=\"l gap\" style=\"--s:" : "<div class=\"l\" style=\"--s:";
    lines_ += std::to_string(start);
    lines_ += ";--h:";
    lines_ += std::to_string(hang);
    lines_ += "\">";
    keep_touching_text(line_, 0);
    lines_ += line_;
    lines_ += "</div>\n";
    gap_ = big;
  }
  // Done for blank lines too, so a level change before any text still reaches the next line.
  line_.clear();
  start_ = level_;
  backups_ = 0;
}

void CodeLayout::finish(std::string& out) {
  force(false);
  out += "<div class=\"code\">\n";
  out += lines_;
  out += "</div>\n";
  lines_.clear();
}

}  // namespace html
