#include "html/footnotes.h"

namespace html {

// The words agree with the number of modules: one, or more than one (after
// a preposition or in the nominative plural the form does not change
// between two and five).
std::string_view footnote_words(Footnote kind, size_t count) {
  const bool one = count == 1;
  switch (kind) {
    case Footnote::other_definitions:
      return one ? "См. также раздел" : "См. также разделы";
    case Footnote::uses:
      return one ? "Этот код использован в разделе" : "Этот код использован в разделах";
    case Footnote::changed:
      return one ? "Изменён раздел" : "Изменены разделы";
  }
  return {};
}

}  // namespace html
