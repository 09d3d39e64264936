// Messages to the user, written in UTF-8 here and put out in the console's
// encoding (code page 866 unless the locale asks for UTF-8).
#pragma once

#include <string_view>

namespace html {

class Console {
 public:
  Console();
  // Writes the text and a line end to standard output; false when it
  // cannot be written.
  bool say(std::string_view utf8);

 private:
  bool utf8_;
};

}  // namespace html
