// Russian letters in Latin ones: the transliteration of the machine-readable
// zone of travel documents (ICAO Doc 9303), which Russian passports use.
// Plain Latin letters only, so every result is a Pascal identifier.  One
// row per letter, its code page 866 bytes in upper and lower case.
#include "program/program.h"

namespace program {
namespace {

struct Letter {
  unsigned char upper, lower;  // code page 866
  const char* latin;           // lower case
};

constexpr Letter kLetters[] = {
    {0x80, 0xA0, "a"},     // А а
    {0x81, 0xA1, "b"},     // Б б
    {0x82, 0xA2, "v"},     // В в
    {0x83, 0xA3, "g"},     // Г г
    {0x84, 0xA4, "d"},     // Д д
    {0x85, 0xA5, "e"},     // Е е
    {0xF0, 0xF1, "e"},     // Ё ё
    {0x86, 0xA6, "zh"},    // Ж ж
    {0x87, 0xA7, "z"},     // З з
    {0x88, 0xA8, "i"},     // И и
    {0x89, 0xA9, "i"},     // Й й
    {0x8A, 0xAA, "k"},     // К к
    {0x8B, 0xAB, "l"},     // Л л
    {0x8C, 0xAC, "m"},     // М м
    {0x8D, 0xAD, "n"},     // Н н
    {0x8E, 0xAE, "o"},     // О о
    {0x8F, 0xAF, "p"},     // П п
    {0x90, 0xE0, "r"},     // Р р
    {0x91, 0xE1, "s"},     // С с
    {0x92, 0xE2, "t"},     // Т т
    {0x93, 0xE3, "u"},     // У у
    {0x94, 0xE4, "f"},     // Ф ф
    {0x95, 0xE5, "kh"},    // Х х
    {0x96, 0xE6, "ts"},    // Ц ц
    {0x97, 0xE7, "ch"},    // Ч ч
    {0x98, 0xE8, "sh"},    // Ш ш
    {0x99, 0xE9, "shch"},  // Щ щ
    {0x9A, 0xEA, "ie"},    // Ъ ъ
    {0x9B, 0xEB, "y"},     // Ы ы
    {0x9C, 0xEC, ""},      // Ь ь
    {0x9D, 0xED, "e"},     // Э э
    {0x9E, 0xEE, "iu"},    // Ю ю
    {0x9F, 0xEF, "ia"},    // Я я
};

struct Table {
  const char* latin[256] = {};
  bool upper[256] = {};
  constexpr Table() {
    for (const Letter& l : kLetters) {
      latin[l.upper] = l.latin;
      latin[l.lower] = l.latin;
      upper[l.upper] = true;
    }
  }
};
constexpr Table kTable;

bool is_upper(unsigned char ch) { return (ch >= 'A' && ch <= 'Z') || kTable.upper[ch]; }
bool is_lower(unsigned char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 0x80 && kTable.latin[ch] != nullptr && !kTable.upper[ch]); }

}  // namespace

// A capital gives its first Latin letter in upper case ("Ж" is "Zh"), and
// all of them when the letter after it (or, for the last letter, the one
// before it) is a capital too ("ЖУК" is "ZHUK").  A result that would not
// begin with a letter begins with "x".
std::string transliterate(std::string_view s) {
  std::string out;
  for (size_t k = 0; k < s.size(); ++k) {
    const auto ch = static_cast<unsigned char>(s[k]);
    if (ch < 0x80) {
      out += static_cast<char>(ch);
      continue;
    }
    const char* latin = kTable.latin[ch];
    if (latin == nullptr) return "";
    if (!kTable.upper[ch]) {
      out += latin;
      continue;
    }
    bool all = false;
    if (k + 1 < s.size()) all = is_upper(static_cast<unsigned char>(s[k + 1]));
    else if (k > 0) all = is_upper(static_cast<unsigned char>(s[k - 1]));
    if (k + 1 < s.size() && is_lower(static_cast<unsigned char>(s[k + 1]))) all = false;
    for (const char* p = latin; *p != '\0'; ++p)
      out += (p == latin || all) ? static_cast<char>(*p - 'a' + 'A') : *p;
  }
  if (!out.empty() && ((out[0] >= 'A' && out[0] <= 'Z') || (out[0] >= 'a' && out[0] <= 'z'))) return out;
  std::string lettered(1, 'x');
  lettered.append(out);
  return lettered;
}

}  // namespace program
