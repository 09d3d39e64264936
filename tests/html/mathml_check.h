// Whether the formulas of a page are MathML a browser reads as written:
// inside <math>, outside token elements, only the MathML elements the
// renderer writes, each closed in order, and no text of its own; html only
// inside token elements (mi, mn, mo, mtext), where a formula may begin
// again.  An html element where MathML is expected would end the formula
// early in a browser's parser and put the rest of it into the paragraph.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace html_check {

inline bool is_one_of(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (n == name) return true;
  return false;
}

// Empty when the formulas are well formed, else the fault and where.
inline std::string mathml_fault(std::string_view page) {
  auto is_token = [](std::string_view n) { return is_one_of(n, {"mi", "mn", "mo", "mtext"}); };
  auto is_layout = [](std::string_view n) {
    return is_one_of(n, {"math", "mrow", "msub", "msup", "msubsup", "munder", "mover", "munderover", "mfrac", "msqrt", "mroot",
                             "mphantom", "mtable", "mtr", "mtd"});
  };
  std::vector<std::string_view> open;  // the MathML elements open, outermost first
  std::vector<int> children;           // and how many children each has so far
  auto arity = [](std::string_view n) {
    return is_one_of(n, {"msubsup", "munderover"}) ? 3 : is_one_of(n, {"msub", "msup", "munder", "mover", "mfrac", "mroot"}) ? 2 : -1;
  };
  size_t i = 0;
  auto fault = [&](std::string_view what, std::string_view name = {}) {
    std::string text(what);
    text += name;
    text += " at byte ";
    text += std::to_string(i);
    text += ": ";
    text += page.substr(i, 80);
    return text;
  };
  while (i < page.size()) {
    const size_t lt = page.find('<', i);
    const size_t text_end = lt == std::string_view::npos ? page.size() : lt;
    if (!open.empty() && !is_token(open.back()) &&
        page.substr(i, text_end - i).find_first_not_of(" \n") != std::string_view::npos) {
      return fault("text directly in ", open.back());
    }
    if (lt == std::string_view::npos) break;
    i = lt;
    const size_t gt = page.find('>', i);
    if (gt == std::string_view::npos) return fault("a tag without its end");
    std::string_view tag = page.substr(i + 1, gt - i - 1);
    const bool closing = tag.starts_with('/');
    if (closing) tag.remove_prefix(1);
    const bool empty = tag.ends_with('/');
    const std::string_view name = tag.substr(0, tag.find_first_of(" /"));
    if (open.empty() || is_token(open.back())) {
      // html: only a formula beginning, or the token's own end, matters
      if (!closing && name == "math") {
        open.push_back(name);
        children.push_back(0);
      } else if (closing && !open.empty() && name == open.back()) {
        open.pop_back();
        children.pop_back();
      }
    } else if (closing) {
      if (name != open.back()) return fault("an end tag that closes nothing open: ", name);
      if (arity(name) >= 0 && children.back() != arity(name)) return fault("a wrong number of children in ", name);
      open.pop_back();
      children.pop_back();
    } else if (name == "mspace" && empty) {
      ++children.back();
    } else if (is_token(name) || is_layout(name)) {
      if (name == "math") return fault("a formula directly in a formula");
      ++children.back();
      open.push_back(name);
      children.push_back(0);
    } else {
      return fault("an element that is no MathML in a formula: ", name);
    }
    i = gt + 1;
  }
  if (!open.empty()) return fault("never closed: ", open.back());
  return {};
}

}  // namespace html_check
