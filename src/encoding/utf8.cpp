// UTF-8: one character at a time, strictly (no overlong forms, no
// surrogates, nothing past U+10FFFF).
#include "encoding/encoding.h"

namespace encoding {
namespace {

// What a first byte allows: the length of the character and the range of
// its second byte (the narrower ranges shut out overlong forms, surrogates
// and values past U+10FFFF).
struct LeadByte {
  uint8_t first_low, first_high;  // the lead bytes this row covers
  int length;
  uint8_t second_low, second_high;
};

constexpr LeadByte kLeadBytes[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF},
    {0xE0, 0xE0, 3, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F},
    {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF},
    {0xF4, 0xF4, 4, 0x80, 0x8F},
};

}  // namespace

int decode_utf8(const uint8_t* p, const uint8_t* end, char32_t& cp) {
  cp = kInvalid;
  if (p >= end) return 0;
  const uint8_t b0 = p[0];
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  const LeadByte* lead = nullptr;
  for (const LeadByte& row : kLeadBytes)
    if (b0 >= row.first_low && b0 <= row.first_high) lead = &row;
  if (lead == nullptr) return -1;
  char32_t value = b0 & (0xFFu >> (lead->length + 1));
  for (int k = 1; k < lead->length; ++k) {
    if (p + k >= end) return 0;  // a valid beginning, cut off
    const uint8_t b = p[k];
    const uint8_t low = k == 1 ? lead->second_low : 0x80;
    const uint8_t high = k == 1 ? lead->second_high : 0xBF;
    if (b < low || b > high) return -1;
    value = (value << 6) | (b & 0x3Fu);
  }
  cp = value;
  return lead->length;
}

int encode_utf8(char32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

}  // namespace encoding
