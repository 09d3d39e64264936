// Reading a document: its bytes, in code page 866 or UTF-8, become UTF-8
// text for the renderer.
#pragma once

#include <string>
#include <string_view>

#include "html/memory.h"

namespace html {

// Converts the bytes of a document to UTF-8.  The encoding is guessed as
// rivizi guesses a source's.  Control characters other than line ends and
// tabs become blanks (a carriage return before a line end is dropped), and
// bytes that are not UTF-8 in a UTF-8 document become U+FFFD, so that the
// text holds nothing the page could not show.
Text document_text(std::string_view bytes);

// Reads a document file into text as document_text() converts it, without
// holding its bytes all at once; false when it cannot be opened or read.
bool read_document(const std::string& path, Text& text);

}  // namespace html
