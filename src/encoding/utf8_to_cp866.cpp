// Reading UTF-8 text as code page 866, block by block: long runs of ASCII
// and Russian letters sixteen or sixty-four bytes at a time, the rest one
// character at a time, and a character cut by a block's end kept until
// the next block.
#include "encoding/encoding.h"

namespace encoding {

void Utf8ToCp866::reset() {
  pending_size_ = 0;
  faults_.clear();
}

uint8_t* Utf8ToCp866::put_fault(uint8_t* out, uint8_t* base, FaultKind kind, char32_t character) {
  faults_.push_back({static_cast<uint32_t>(out - base), kind, character});
  *out = '?';
  return out + 1;
}

uint8_t* Utf8ToCp866::put_character(uint8_t* out, uint8_t* base, char32_t cp) {
  const int b = unicode_to_cp866(cp);
  if (typography_index(cp) >= 0) {
    put_fault(out, base, FaultKind::typography, cp);
    if (b >= 0) *out = static_cast<uint8_t>(b);
    return out + 1;
  }
  if (b < 0) return put_fault(out, base, FaultKind::not_in_cp866, cp);
  *out = static_cast<uint8_t>(b);
  return out + 1;
}

size_t Utf8ToCp866::convert(const uint8_t* in, size_t size, uint8_t* out) {
  faults_.clear();
  const uint8_t* p = in;
  const uint8_t* const end = in + size;
  uint8_t* o = out;
  // A character cut by the end of the previous block is finished first,
  // as if the blocks were one text.
  while (pending_size_ > 0) {
    char32_t cp;
    const int n = decode_utf8(pending_, pending_ + pending_size_, cp);
    if (n == 0) {
      if (p == end) return static_cast<size_t>(o - out);
      pending_[pending_size_++] = *p++;
      continue;
    }
    if (n < 0) o = put_fault(o, out, FaultKind::not_utf8, pending_[0]);
    else o = put_character(o, out, cp);
    // What the character did not take is read again.
    const int taken = n < 0 ? 1 : n;
    for (int k = taken; k < pending_size_; ++k) pending_[k - taken] = pending_[k];
    pending_size_ -= taken;
  }
  static const Utf8Step* const steps = utf8_step_table();
  while (p < end) {
    size_t written = 0;
    p += convert_simple_utf8(p, end, o, &written);
    o += written;
    // Where the blocks stop, a block's worth of characters a table step
    // each, then back to the blocks.
    const uint8_t* const stop = end - p > 16 ? p + 16 : end - 1;
    while (p < stop) {
      const Utf8Step step = steps[p[0] * 256 + p[1]];
      if (step.length == 0) break;
      *o++ = step.byte;
      p += step.length;
    }
    if (p == end) break;
    if (p >= stop && p < end - 1) continue;
    // Anything else, or the last byte, the careful way.
    char32_t cp;
    const int n = decode_utf8(p, end, cp);
    if (n == 0) {  // cut by the block's end
      while (p < end) pending_[pending_size_++] = *p++;
      break;
    }
    if (n < 0) {
      o = put_fault(o, out, FaultKind::not_utf8, *p);
      ++p;
      continue;
    }
    o = put_character(o, out, cp);
    p += n;
  }
  return static_cast<size_t>(o - out);
}

size_t Utf8ToCp866::finish(uint8_t* out) {
  faults_.clear();
  uint8_t* o = out;
  for (int k = 0; k < pending_size_; ++k) o = put_fault(o, out, FaultKind::not_utf8, pending_[k]);
  pending_size_ = 0;
  return static_cast<size_t>(o - out);
}

}  // namespace encoding
