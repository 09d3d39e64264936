/*
 * Picks the output encoding once, at construction, and converts each message to it.
 */
#include "html/console.h"

#include <cstdio>
#include <string>

#include "encoding/encoding.h"

namespace html {

Console::Console() : utf8_(encoding::console_encoding_from_locale() == encoding::Encoding::utf8) {}

bool Console::say(std::string_view utf8) {
  std::string text = utf8_ ? std::string(utf8) : encoding::utf8_to_cp866(utf8);
  text += '\n';
  // Without the flush, a failed write could stay hidden in stdio's buffer.
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

}  // namespace html
