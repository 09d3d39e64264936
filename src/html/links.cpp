/*
 * The set of anchors decides, marker by marker, what a copy of the html gets. Opening and closing
 * markers are not paired up: they agree because both carry the same number, so the set must not
 * change during the copying.
 */
#include "html/links.h"

#include <cstring>

namespace html {

bool ModuleAnchors::add(int n) {
  if (n <= 0) return false;
  // Index n needs n + 1 slots: module 5 makes six, slot 0 staying false.
  if (static_cast<size_t>(n) >= present_.size()) present_.resize(n + 1, false);
  if (present_[n]) return false;
  present_[n] = true;
  return true;
}

void append_resolved(std::string& out, std::string_view page, const ModuleAnchors& anchors) {
  size_t pos = 0;
  for (;;) {
    const void* hit = std::memchr(page.data() + pos, '\x01', page.size() - pos);
    if (!hit) break;
    size_t at = static_cast<const char*>(hit) - page.data();
    out.append(page, pos, at - pos);
    size_t end = page.find('\x02', at);
    if (end == std::string_view::npos) {  // cannot happen: markers come in whole
      pos = at + 1;
      continue;
    }
    std::string_view marker = page.substr(at + 1, end - at - 1);
    const bool closing = !marker.empty() && marker[0] == '/';
    if (closing) marker.remove_prefix(1);
    int n = 0;
    // "12" gives 1, then 1 * 10 + 2 = 12; an empty marker leaves 0, which has() rejects.
    for (char c : marker) n = n * 10 + (c - '0');
    if (anchors.has(n)) {
      if (closing) {
        out += "</a>";
      } else {
        out += "<a href=\"#m";
        out += marker;
        out += "\">";
      }
    } else {
      out += closing ? "</span>" : "<span class=\"nolink\">";
    }
    pos = end + 1;
  }
  out.append(page, pos);
}

std::string strip_tags(std::string_view html) {
  std::string text;
  bool in_tag = false;
  // Bytes will do: no byte of a longer UTF-8 character equals '<' or '>'.
  for (char c : html) {
    if (c == '<') {
      in_tag = true;
    } else if (c == '>') {
      in_tag = false;
    } else if (!in_tag) {
      text += c;
    }
  }
  return text;
}

}  // namespace html
