// Code page 866: the characters of its upper half, one row per sixteen
// bytes, and the conversions built on them.
#include <algorithm>
#include <array>

#include "encoding/encoding.h"

namespace encoding {
namespace {

// The characters of bytes 0x80..0xFF.
constexpr char32_t kUpperHalf[128] = {
    // 0x80  А..П
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    // 0x90  Р..Я
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    // 0xA0  а..п
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    // 0xB0  ░ ▒ ▓ │ ┤ ╡ ╢ ╖ ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    // 0xC0  └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    // 0xD0  ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫ ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0  р..я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    // 0xF0  Ё ё Є є Ї ї Ў ў ° ∙ · √ № ¤ ■ no-break space
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

struct ReverseEntry {
  char32_t cp;
  uint8_t byte;
};

// The tables built from the upper half once, when first needed.
struct Tables {
  std::array<ReverseEntry, 128> reverse{};  // sorted by character, for the way back
  std::array<Utf8Form, 256> utf8{};         // each byte's UTF-8 form
  std::array<Utf8Step, 0x10000> steps{};    // see utf8_step_table
  Tables() {
    // The code page 866 byte of every character below U+0800, or -1.
    std::array<int16_t, 0x800> below_800;
    below_800.fill(-1);
    for (int c = 0; c < 0x80; ++c) below_800[c] = static_cast<int16_t>(c);
    for (int b = 0; b < 128; ++b)
      if (kUpperHalf[b] < 0x800) below_800[kUpperHalf[b]] = static_cast<int16_t>(0x80 + b);
    for (int b = 0; b < 128; ++b) reverse[b] = {kUpperHalf[b], static_cast<uint8_t>(0x80 + b)};
    std::sort(reverse.begin(), reverse.end(),
              [](const ReverseEntry& a, const ReverseEntry& b) { return a.cp < b.cp; });
    for (int b = 0; b < 256; ++b) {
      char buf[4];
      int n = encode_utf8(cp866_to_unicode(static_cast<uint8_t>(b)), buf);
      utf8[b].length = static_cast<uint8_t>(n);
      for (int k = 0; k < n; ++k) utf8[b].bytes[k] = buf[k];
    }
    for (int first = 0; first < 256; ++first) {
      for (int second = 0; second < 256; ++second) {
        Utf8Step& step = steps[first * 256 + second];
        if (first < 0x80) {
          step = {static_cast<uint8_t>(first), static_cast<uint8_t>(first == 26 ? 0 : 1)};
        } else if (first >= 0xC2 && first <= 0xDF && (second & 0xC0) == 0x80) {
          const int cp = ((first & 0x1F) << 6) | (second & 0x3F);
          // The no-break space is noted as typography: the careful way.
          const int b = below_800[cp];
          if (b >= 0 && typography_index(static_cast<char32_t>(cp)) < 0) step = {static_cast<uint8_t>(b), 2};
        }
      }
    }
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

}  // namespace

char32_t cp866_to_unicode(uint8_t byte) { return byte < 0x80 ? byte : kUpperHalf[byte - 0x80]; }

int unicode_to_cp866(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  // The Russian letters, by far the most frequent, without a search.
  if (cp >= 0x0410 && cp <= 0x043F) return static_cast<int>(cp - 0x0410 + 0x80);
  if (cp >= 0x0440 && cp <= 0x044F) return static_cast<int>(cp - 0x0440 + 0xE0);
  const auto& rev = tables().reverse;
  auto it = std::lower_bound(rev.begin(), rev.end(), cp,
                             [](const ReverseEntry& e, char32_t c) { return e.cp < c; });
  if (it != rev.end() && it->cp == cp) return it->byte;
  return -1;
}

const Utf8Form& cp866_utf8_form(uint8_t byte) { return tables().utf8[byte]; }
const Utf8Step* utf8_step_table() { return tables().steps.data(); }

std::string cp866_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const Utf8Form& f = cp866_utf8_form(static_cast<uint8_t>(c));
    out.append(f.bytes, f.length);
  }
  return out;
}

std::string utf8_to_cp866(std::string_view utf8) {
  std::string out(utf8.size() + Utf8ToCp866::kCarry, '\0');
  auto* o = reinterpret_cast<uint8_t*>(out.data());
  Utf8ToCp866 reader;
  size_t n = reader.convert(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), o);
  n += reader.finish(o + n);
  out.resize(n);
  return out;
}

}  // namespace encoding
