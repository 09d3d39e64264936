// The console's encoding, as the system tells it (see platform.h).
#include "encoding/encoding.h"
#include "platform/platform.h"

namespace encoding {

Encoding console_encoding_from_locale() {
  return platform::console_uses_utf8() ? Encoding::utf8 : Encoding::cp866;
}

}  // namespace encoding
