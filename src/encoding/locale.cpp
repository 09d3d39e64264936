// The console's encoding, from the character set of the user's locale.
#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <string>

#include "encoding/encoding.h"

namespace encoding {

Encoding console_encoding_from_locale() {
  // Ask for the user's locale only long enough to learn its character set;
  // everything else in the program keeps the C locale.
  const char* previous = std::setlocale(LC_CTYPE, nullptr);
  std::string saved = previous != nullptr ? previous : "C";
  Encoding result = Encoding::cp866;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    std::string codeset = nl_langinfo(CODESET);
    std::string lower;
    for (char c : codeset) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    if (lower == "utf-8" || lower == "utf8") result = Encoding::utf8;
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return result;
}

}  // namespace encoding
