// Any input encoding read as code page 866, block by block: UTF-8 by
// Utf8ToCp866, a single-byte code page a byte at a time by a table made
// from its characters.
#include <cstring>

#include "encoding/encoding.h"

namespace encoding {

void TextToCp866::reset(Encoding e) {
  encoding_ = e;
  utf8_.reset();
  faults_.clear();
  if (e != Encoding::cp1251 && e != Encoding::koi8r) return;
  for (int b = 0; b < 256; ++b) {
    const char32_t c = single_byte_to_unicode(e, static_cast<uint8_t>(b));
    const int in_866 = unicode_to_cp866(c);
    const bool typographic = typography_index(c) >= 0;
    steps_[b] = {static_cast<uint8_t>(in_866 >= 0 ? in_866 : '?'), typographic || in_866 < 0, c};
  }
}

size_t TextToCp866::convert(const uint8_t* in, size_t size, uint8_t* out) {
  switch (encoding_) {
    case Encoding::utf8:
      return utf8_.convert(in, size, out);
    case Encoding::cp866:
      std::memcpy(out, in, size);
      return size;
    case Encoding::cp1251:
    case Encoding::koi8r:
      break;
  }
  faults_.clear();
  for (size_t k = 0; k < size; ++k) {
    const Step& s = steps_[in[k]];
    out[k] = s.byte;
    if (s.noted)
      faults_.push_back({static_cast<uint32_t>(k),
                         typography_index(s.character) >= 0 ? FaultKind::typography : FaultKind::not_in_cp866,
                         s.character});
  }
  return size;
}

size_t TextToCp866::finish(uint8_t* out) {
  faults_.clear();
  return encoding_ == Encoding::utf8 ? utf8_.finish(out) : 0;
}

}  // namespace encoding
