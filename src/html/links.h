// Links between modules.  While the page is built, a link to module n is
// written as the markers "\x01n\x02" ... "\x01/n\x02" (the document's text
// holds no control characters); at the end each pair becomes a link when
// the page has module n, and plain text otherwise, so that no link of the
// page leads nowhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace html {

class ModuleAnchors {
 public:
  // False when module n already has its anchor.
  bool add(int n);
  bool has(int n) const { return n > 0 && static_cast<size_t>(n) < present_.size() && present_[n]; }
  bool operator==(const ModuleAnchors&) const = default;

 private:
  std::vector<bool> present_;
};

// Appends html to out with its link markers resolved.
void append_resolved(std::string& out, std::string_view html, const ModuleAnchors& anchors);

// The text of some html: tags dropped, entities kept.
std::string strip_tags(std::string_view html);

}  // namespace html
