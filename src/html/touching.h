// Formulas and the text that touches them.
#pragma once

#include <cstddef>
#include <string>

namespace html {

// A formula and a character of text written against it (a quote or a
// bracket before it, a quote or punctuation after it) stay on one line: a
// browser would break there, as around any box in a line.  Each such pair
// in html from the given position on goes into a <span class="nobr">; a
// formula written as several (it may break between them) keeps the text
// before it with its first part and the text after it with its last.
void keep_touching_text(std::string& html, size_t from);

}  // namespace html
