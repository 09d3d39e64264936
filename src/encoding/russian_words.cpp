// How Russian words fall over the bytes of a text, in each single-byte
// code page: the evidence the guess of a file's encoding weighs.
#include <array>

#include "encoding/encoding.h"

namespace encoding {
namespace {

constexpr Encoding kPages[3] = {Encoding::cp866, Encoding::cp1251, Encoding::koi8r};
constexpr int kNotLetter = 0xFF;
constexpr int kYo = 32;      // ё after а..я (0..31)
constexpr int kUpper = 0x40; // added to a letter in upper case

// Each byte of each page as a Russian letter: 0..32 (а..я, ё), plus kUpper
// for a capital; kNotLetter for anything else.
struct Letters {
  std::array<std::array<uint8_t, 256>, 3> of{};
  Letters() {
    for (int page = 0; page < 3; ++page) {
      for (int b = 0; b < 256; ++b) {
        const char32_t c = b < 0x80 ? 0 : single_byte_to_unicode(kPages[page], static_cast<uint8_t>(b));
        int letter = kNotLetter;
        if (c >= 0x0430 && c <= 0x044F) letter = static_cast<int>(c - 0x0430);
        else if (c >= 0x0410 && c <= 0x042F) letter = static_cast<int>(c - 0x0410) + kUpper;
        else if (c == 0x0451) letter = kYo;
        else if (c == 0x0401) letter = kYo + kUpper;
        of[page][b] = static_cast<uint8_t>(letter);
      }
    }
  }
};
const Letters kLetters;

constexpr int letter_of(char16_t c) { return c == u'ё' ? kYo : static_cast<int>(c - u'а'); }
constexpr bool is_vowel(int letter) {
  for (char16_t v : u"аеёиоуыэюя")
    if (v != 0 && letter_of(v) == letter) return true;
  return false;
}
constexpr bool is_one_letter_word(int letter) {
  return is_vowel(letter) || letter == letter_of(u'в') || letter == letter_of(u'к') || letter == letter_of(u'с');
}
constexpr bool never_first(int letter) {
  return letter == letter_of(u'ъ') || letter == letter_of(u'ь') || letter == letter_of(u'ы');
}

// The letters the word counts for in a page: all of them when it reads as
// a Russian word in lower case or capitalised, none otherwise (a single
// capital and a word in capitals are too little to tell); -1 when one of
// its bytes is no letter there.
int word_letters(const std::array<uint8_t, 256>& letters, const uint8_t* word, int n) {
  for (int k = 0; k < n; ++k)
    if (letters[word[k]] == kNotLetter) return -1;
  bool vowel = false;
  int run = 0, last = -1;
  for (int k = 0; k < n; ++k) {
    const int l = letters[word[k]];
    if ((l & kUpper) != 0 && (k > 0 || n == 1)) return 0;
    const int letter = l & ~kUpper;
    if (k == 0 && never_first(letter)) return 0;
    run = letter == last ? run + 1 : 1;
    if (run == 3) return 0;
    last = letter;
    vowel = vowel || is_vowel(letter);
  }
  if (n == 1) return is_one_letter_word(last) ? 1 : 0;
  return vowel ? n : 0;
}

}  // namespace

void RussianWords::feed(const uint8_t* p, const uint8_t* end) {
  if (ended_) return;
  while (p < end) {
    if (length_ == 0 && !too_long_) {
      // Between words: ASCII eight bytes at a time.
      while (end - p >= 8) {
        uint64_t w;
        __builtin_memcpy(&w, p, 8);
        // A byte from 128 up, or a Ctrl-Z (a byte that is 26), stops.
        const uint64_t z = w ^ 0x1A1A1A1A1A1A1A1Aull;
        if (((w | ((z - 0x0101010101010101ull) & ~z)) & 0x8080808080808080ull) != 0) break;
        p += 8;
      }
      if (p == end) return;
    }
    const uint8_t b = *p++;
    if (b >= 0x80) {
      if (length_ < kLongest) word_[length_++] = b;
      else too_long_ = true;
      continue;
    }
    if (length_ > 0 || too_long_) end_word();
    if (b == 26) {
      ended_ = true;
      return;
    }
  }
}

void RussianWords::end_word() {
  if (!too_long_) {
    for (int page = 0; page < 3; ++page) {
      const int letters = word_letters(kLetters.of[page], word_, length_);
      // KOI8-R has the small letters where 866 has its box-drawing
      // characters: a run with something that is no letter in KOI8-R (a
      // corner, a side, a shade) counts against it, so that a frame's
      // pieces that happen to spell a word do not make an 866 file KOI8-R.
      if (letters > 0) scores_[page] += letters;
      else if (letters < 0 && kPages[page] == Encoding::koi8r) scores_[page] -= length_;
    }
  }
  length_ = 0;
  too_long_ = false;
}

void RussianWords::finish() {
  if (length_ > 0 || too_long_) end_word();
  ended_ = true;
}

int64_t RussianWords::score(Encoding page) const {
  for (int k = 0; k < 3; ++k)
    if (kPages[k] == page) return scores_[k];
  return 0;
}

Encoding RussianWords::best() const {
  const Encoding other = scores_[1] >= scores_[2] ? Encoding::cp1251 : Encoding::koi8r;
  return score(other) >= 2 && score(other) > 2 * scores_[0] ? other : Encoding::cp866;
}

}  // namespace encoding
