// Code pages 1251 and KOI8-R: the characters of their upper halves, one row
// per character or run of characters, and what is built on them; the names
// of the encodings; the Russian typography a document spells its own way.
#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "encoding/encoding.h"

namespace encoding {
namespace {

// Bytes first..last stand for the characters from `character` on.
struct Run {
  uint8_t first, last;
  char32_t character;
};

// clang-format off
constexpr Run kCp1251[] = {
  // bytes      character
  {0x80, 0x80, 0x0402},  // Ђ
  {0x81, 0x81, 0x0403},  // Ѓ
  {0x82, 0x82, 0x201A},  // ‚ low single quote
  {0x83, 0x83, 0x0453},  // ѓ
  {0x84, 0x84, 0x201E},  // „ low double quote
  {0x85, 0x85, 0x2026},  // … ellipsis
  {0x86, 0x86, 0x2020},  // † dagger
  {0x87, 0x87, 0x2021},  // ‡ double dagger
  {0x88, 0x88, 0x20AC},  // € euro
  {0x89, 0x89, 0x2030},  // ‰ per mille
  {0x8A, 0x8A, 0x0409},  // Љ
  {0x8B, 0x8B, 0x2039},  // ‹
  {0x8C, 0x8C, 0x040A},  // Њ
  {0x8D, 0x8D, 0x040C},  // Ќ
  {0x8E, 0x8E, 0x040B},  // Ћ
  {0x8F, 0x8F, 0x040F},  // Џ
  {0x90, 0x90, 0x0452},  // ђ
  {0x91, 0x92, 0x2018},  // ‘ ’ single quotes
  {0x93, 0x94, 0x201C},  // “ ” double quotes
  {0x95, 0x95, 0x2022},  // • bullet
  {0x96, 0x97, 0x2013},  // – — dashes
  {0x98, 0x98, 0x0098},  // not assigned: the control character of its number
  {0x99, 0x99, 0x2122},  // ™
  {0x9A, 0x9A, 0x0459},  // љ
  {0x9B, 0x9B, 0x203A},  // ›
  {0x9C, 0x9C, 0x045A},  // њ
  {0x9D, 0x9D, 0x045C},  // ќ
  {0x9E, 0x9E, 0x045B},  // ћ
  {0x9F, 0x9F, 0x045F},  // џ
  {0xA0, 0xA0, 0x00A0},  // no-break space
  {0xA1, 0xA1, 0x040E},  // Ў
  {0xA2, 0xA2, 0x045E},  // ў
  {0xA3, 0xA3, 0x0408},  // Ј
  {0xA4, 0xA4, 0x00A4},  // ¤
  {0xA5, 0xA5, 0x0490},  // Ґ
  {0xA6, 0xA7, 0x00A6},  // ¦ §
  {0xA8, 0xA8, 0x0401},  // Ё
  {0xA9, 0xA9, 0x00A9},  // ©
  {0xAA, 0xAA, 0x0404},  // Є
  {0xAB, 0xAE, 0x00AB},  // « ¬ soft hyphen ®
  {0xAF, 0xAF, 0x0407},  // Ї
  {0xB0, 0xB1, 0x00B0},  // ° ±
  {0xB2, 0xB2, 0x0406},  // І
  {0xB3, 0xB3, 0x0456},  // і
  {0xB4, 0xB4, 0x0491},  // ґ
  {0xB5, 0xB7, 0x00B5},  // µ ¶ ·
  {0xB8, 0xB8, 0x0451},  // ё
  {0xB9, 0xB9, 0x2116},  // №
  {0xBA, 0xBA, 0x0454},  // є
  {0xBB, 0xBB, 0x00BB},  // »
  {0xBC, 0xBC, 0x0458},  // ј
  {0xBD, 0xBD, 0x0405},  // Ѕ
  {0xBE, 0xBE, 0x0455},  // ѕ
  {0xBF, 0xBF, 0x0457},  // ї
  {0xC0, 0xFF, 0x0410},  // А..Я а..я
};

constexpr Run kKoi8r[] = {
  // bytes      character
  {0x80, 0x80, 0x2500},  // ─
  {0x81, 0x81, 0x2502},  // │
  {0x82, 0x82, 0x250C},  // ┌
  {0x83, 0x83, 0x2510},  // ┐
  {0x84, 0x84, 0x2514},  // └
  {0x85, 0x85, 0x2518},  // ┘
  {0x86, 0x86, 0x251C},  // ├
  {0x87, 0x87, 0x2524},  // ┤
  {0x88, 0x88, 0x252C},  // ┬
  {0x89, 0x89, 0x2534},  // ┴
  {0x8A, 0x8A, 0x253C},  // ┼
  {0x8B, 0x8B, 0x2580},  // ▀
  {0x8C, 0x8C, 0x2584},  // ▄
  {0x8D, 0x8D, 0x2588},  // █
  {0x8E, 0x8E, 0x258C},  // ▌
  {0x8F, 0x92, 0x2590},  // ▐ ░ ▒ ▓
  {0x93, 0x93, 0x2320},  // ⌠
  {0x94, 0x94, 0x25A0},  // ■
  {0x95, 0x95, 0x2219},  // ∙
  {0x96, 0x96, 0x221A},  // √
  {0x97, 0x97, 0x2248},  // ≈
  {0x98, 0x99, 0x2264},  // ≤ ≥
  {0x9A, 0x9A, 0x00A0},  // no-break space
  {0x9B, 0x9B, 0x2321},  // ⌡
  {0x9C, 0x9C, 0x00B0},  // °
  {0x9D, 0x9D, 0x00B2},  // ²
  {0x9E, 0x9E, 0x00B7},  // ·
  {0x9F, 0x9F, 0x00F7},  // ÷
  {0xA0, 0xA2, 0x2550},  // ═ ║ ╒
  {0xA3, 0xA3, 0x0451},  // ё
  {0xA4, 0xB2, 0x2553},  // ╓ ╔ ╕ ╖ ╗ ╘ ╙ ╚ ╛ ╜ ╝ ╞ ╟ ╠ ╡
  {0xB3, 0xB3, 0x0401},  // Ё
  {0xB4, 0xBE, 0x2562},  // ╢ ╣ ╤ ╥ ╦ ╧ ╨ ╩ ╪ ╫ ╬
  {0xBF, 0xBF, 0x00A9},  // ©
  {0xC0, 0xC0, 0x044E},  // ю
  {0xC1, 0xC2, 0x0430},  // а б
  {0xC3, 0xC3, 0x0446},  // ц
  {0xC4, 0xC5, 0x0434},  // д е
  {0xC6, 0xC6, 0x0444},  // ф
  {0xC7, 0xC7, 0x0433},  // г
  {0xC8, 0xC8, 0x0445},  // х
  {0xC9, 0xCF, 0x0438},  // и й к л м н о
  {0xD0, 0xD0, 0x043F},  // п
  {0xD1, 0xD1, 0x044F},  // я
  {0xD2, 0xD5, 0x0440},  // р с т у
  {0xD6, 0xD6, 0x0436},  // ж
  {0xD7, 0xD7, 0x0432},  // в
  {0xD8, 0xD8, 0x044C},  // ь
  {0xD9, 0xD9, 0x044B},  // ы
  {0xDA, 0xDA, 0x0437},  // з
  {0xDB, 0xDB, 0x0448},  // ш
  {0xDC, 0xDC, 0x044D},  // э
  {0xDD, 0xDD, 0x0449},  // щ
  {0xDE, 0xDE, 0x0447},  // ч
  {0xDF, 0xDF, 0x044A},  // ъ
  // 0xE0..0xFF: the capitals of 0xC0..0xDF, in the same order
};

// The spellings a document gives Russian typography.
constexpr Typography kTypography[kTypographyCount] = {
  // character  spelling
  {0x00AB,      "<<"},       // « opening guillemet
  {0x00BB,      ">>"},       // » closing guillemet
  {0x201E,      ",,"},       // „ low opening quote
  {0x201C,      "``"},       // “ closing quote of the low pair
  {0x2014,      "---"},      // — em dash
  {0x2013,      "--"},       // – en dash
  {0x2026,      "\\dots{}"}, // … ellipsis
  {0x00A0,      "~"},        // no-break space
};

struct EncodingSpelling {
  const char* name;
  Encoding encoding;
};
constexpr EncodingSpelling kNames[] = {
  {"866", Encoding::cp866},     {"cp866", Encoding::cp866},   {"ibm866", Encoding::cp866},
  {"utf-8", Encoding::utf8},    {"utf8", Encoding::utf8},
  {"1251", Encoding::cp1251},   {"cp1251", Encoding::cp1251}, {"windows-1251", Encoding::cp1251},
  {"koi8-r", Encoding::koi8r},  {"koi8r", Encoding::koi8r},
};
// clang-format on

struct Page {
  std::array<char32_t, 128> upper{};  // the characters of bytes 0x80..0xFF
  std::array<std::pair<char32_t, uint8_t>, 128> reverse{};  // sorted by character
  explicit Page(const Run* runs, size_t count) {
    for (size_t r = 0; r < count; ++r)
      for (int b = runs[r].first; b <= runs[r].last; ++b) upper[b - 0x80] = runs[r].character + static_cast<char32_t>(b - runs[r].first);
    for (int b = 0; b < 128; ++b) reverse[b] = {upper[b], static_cast<uint8_t>(0x80 + b)};
    std::sort(reverse.begin(), reverse.end());
  }
  int find(char32_t cp) const {
    if (cp < 0x80) return static_cast<int>(cp);
    auto it = std::lower_bound(reverse.begin(), reverse.end(), std::pair<char32_t, uint8_t>{cp, 0});
    return it != reverse.end() && it->first == cp ? it->second : -1;
  }
};

Run koi8r_capital(int b) {
  // A capital's character is its small letter's, 0x20 down.
  for (const Run& r : kKoi8r)
    if (b - 0x20 >= r.first && b - 0x20 <= r.last)
      return {static_cast<uint8_t>(b), static_cast<uint8_t>(b),
              r.character + static_cast<char32_t>(b - 0x20 - r.first) - 0x20};
  return {};
}

const Page& page_of(Encoding e) {
  static const Page cp1251(kCp1251, std::size(kCp1251));
  static const Page koi8r = [] {
    std::array<Run, std::size(kKoi8r) + 32> runs{};
    size_t n = 0;
    for (const Run& r : kKoi8r) runs[n++] = r;
    for (int b = 0xE0; b <= 0xFF; ++b) runs[n++] = koi8r_capital(b);
    return Page(runs.data(), n);
  }();
  return e == Encoding::cp1251 ? cp1251 : koi8r;
}

}  // namespace

bool parse_encoding_name(std::string_view text, Encoding& out) {
  std::string lower;
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const EncodingSpelling& s : kNames) {
    if (lower == s.name) {
      out = s.encoding;
      return true;
    }
  }
  return false;
}

const char* encoding_name(Encoding e) {
  switch (e) {
    case Encoding::cp866: return "866";
    case Encoding::utf8: return "UTF-8";
    case Encoding::cp1251: return "1251";
    case Encoding::koi8r: return "KOI8-R";
  }
  return "";
}

char32_t single_byte_to_unicode(Encoding page, uint8_t byte) {
  if (byte < 0x80) return byte;
  if (page == Encoding::cp866 || page == Encoding::utf8) return cp866_to_unicode(byte);
  return page_of(page).upper[byte - 0x80];
}

int unicode_to_single_byte(Encoding page, char32_t cp) {
  if (page == Encoding::cp866 || page == Encoding::utf8) return unicode_to_cp866(cp);
  return page_of(page).find(cp);
}

int typography_index(char32_t cp) {
  if (cp < 0xA0) return -1;
  for (int k = 0; k < kTypographyCount; ++k)
    if (kTypography[k].character == cp) return k;
  return -1;
}

const Typography& typography(int index) { return kTypography[index]; }

}  // namespace encoding
