// How Russian words fall over the bytes of a text, in each single-byte
// code page: the evidence the guess of a file's encoding weighs.
#include <array>

#include "encoding/encoding.h"

namespace encoding {
namespace {

constexpr Encoding kPages[3] = {Encoding::cp866, Encoding::cp1251, Encoding::koi8r};
constexpr int kNotLetter = 0xFF;
constexpr int kSeparator = 0xFE; // punctuation a word may stand beside without a blank
constexpr int kYo = 32;      // ё after а..я (0..31)
constexpr int kUpper = 0x40; // added to a letter in upper case (letters are below 0x80)
constexpr int kLetterCount = 33;

constexpr int letter_of(char16_t c) { return c == u'ё' ? kYo : static_cast<int>(c - u'а'); }

// How often Russian words hold each letter pair: after each letter, the
// letters that follow it more often than one letter in 33 would by chance
// (often), and those that follow it in fewer than 3 of 10,000 of its
// occurrences (practically never), counted over some 280,000 words (1.6
// million letter pairs) of prose and program messages.  Every other pair
// is rare.
struct PairRow {
  char16_t first;
  const char16_t* often_next;
  const char16_t* never_next;
};
constexpr PairRow kPairs[] = {
    {u'а', u"везйклмнпрстя", u"ъыьэ"},
    {u'б', u"аеиклнорущъы", u"гжйфчшэю"},
    {u'в', u"аеиклноуы", u"бгжйфцчъэю"},
    {u'г', u"аеилнору", u"ёжзйпфцшщъьюя"},
    {u'д', u"аеилноу", u"бйфщъэ"},
    {u'е', u"вдклмнрст", u"ъыьэ"},
    {u'ё', u"мнрт", u"абеёиопуфцчшщъыьэюя"},
    {u'ж', u"адеин", u"вгжзйлртфхцчщъыэюя"},
    {u'з', u"авдимноуы", u"ёйптфхшщъэю"},
    {u'и', u"везийклмнрстя", u"уъыьэ"},
    {u'й', u"длст", u"ёжйухщъьэ"},
    {u'к', u"аеилорстуц", u"гдёйпфчщъыьюя"},
    {u'л', u"аеиоьюя", u"взйпрхцшщъэ"},
    {u'м', u"авеиоыя", u"гджзйртфхцчшщъьэю"},
    {u'н', u"аеиноты", u"бжйлмпрщъэ"},
    {u'о', u"бвгджйклмнпрст", u"ёъыью"},
    {u'п', u"аеиору", u"бвгдёжзймфхчшщъэ"},
    {u'р', u"аеиоуы", u"йщъэю"},
    {u'с', u"еиклоптья", u"зйщэ"},
    {u'т', u"авеинорсь", u"гжйхцшщъ"},
    {u'у', u"дежклмнпрстчщю", u"ёуъыь"},
    {u'ф', u"аеилору", u"бвдёжзйкпхцчшщъэюя"},
    {u'х', u"авеинор", u"гёжзйкпцщъю"},
    {u'ц', u"аеиы", u"дёжзйлмнртфчшщъьэюя"},
    {u'ч', u"аеикнт", u"бвгдзйпфхцщъыэюя"},
    {u'ш', u"аеикн", u"бгджзйпфхцчшщъыэю"},
    {u'щ', u"аеи", u"бвгджзйклмопрстфхцчшщъыэюя"},
    {u'ъ', u"еёя", u"абвгджзийклмнопрстуфхцчшщъыьэю"},
    {u'ы', u"вейлмпртх", u"аёиоуфцъыьэю"},
    {u'ь', u"зкнстшю", u"ажйлрухщъыьэ"},
    {u'э', u"клтш", u"аеёжочщъыьэюя"},
    {u'ю', u"тчщ", u"веёухшъыья"},
    {u'я', u"вдезмнтюя", u"аёифшъыь"},
};

bool is_separator(char32_t c) {
  return typography_index(c) >= 0 || c == U'”' || c == U'‘' || c == U'’' || c == U'№';
}

// Each byte of each page as a Russian letter: 0..32 (а..я, ё), plus kUpper
// for a capital; kSeparator for punctuation, kNotLetter for anything else.
// And the table of pairs.
struct Tables {
  std::array<std::array<uint8_t, 256>, 3> of{};
  // For each byte, bit 2 * page: no letter in that page, bit 2 * page + 1:
  // punctuation there (gathered over a run, they tell at a glance).
  uint8_t kinds[256] = {};
  enum Pair : uint8_t { rare, often, never };
  Pair pair[kLetterCount][kLetterCount] = {};
  Tables() {
    for (int page = 0; page < 3; ++page) {
      for (int b = 0; b < 256; ++b) {
        const char32_t c = b < 0x80 ? 0 : single_byte_to_unicode(kPages[page], static_cast<uint8_t>(b));
        int letter = is_separator(c) ? kSeparator : kNotLetter;
        if (c >= 0x0430 && c <= 0x044F) letter = static_cast<int>(c - 0x0430);
        else if (c >= 0x0410 && c <= 0x042F) letter = static_cast<int>(c - 0x0410) + kUpper;
        else if (c == 0x0451) letter = kYo;
        else if (c == 0x0401) letter = kYo + kUpper;
        of[page][b] = static_cast<uint8_t>(letter);
        if (letter >= kSeparator) kinds[b] |= static_cast<uint8_t>(1 << 2 * page);
        if (letter == kSeparator) kinds[b] |= static_cast<uint8_t>(2 << 2 * page);
      }
    }
    for (const PairRow& row : kPairs) {
      for (const char16_t* next = row.often_next; *next != 0; ++next) pair[letter_of(row.first)][letter_of(*next)] = often;
      for (const char16_t* next = row.never_next; *next != 0; ++next) pair[letter_of(row.first)][letter_of(*next)] = never;
    }
  }
};
const Tables kTables;

constexpr std::array<bool, kLetterCount> kVowels = [] {
  std::array<bool, kLetterCount> vowels{};
  for (char16_t v : u"аеёиоуыэюя")
    if (v != 0) vowels[letter_of(v)] = true;
  return vowels;
}();
constexpr bool is_vowel(int letter) { return kVowels[letter]; }
constexpr bool is_one_letter_word(int letter) {
  return is_vowel(letter) || letter == letter_of(u'в') || letter == letter_of(u'к') || letter == letter_of(u'с');
}
constexpr bool never_first(int letter) {
  return letter == letter_of(u'ъ') || letter == letter_of(u'ь') || letter == letter_of(u'ы');
}

enum class Shape { word, weak_word, capitals, neither };

// The shape of n letters (bytes of a page that are all letters there): a
// word in lower case or capitalised, a word in capitals, or neither (a
// capital inside, a first letter no word begins with, one letter three
// times running, no vowel, a letter pair Russian words practically never
// hold).  A word of three letters or more is only a weak one unless at
// least half of its pairs (both, in three letters) are frequent ones:
// letters by chance pass the first test often, the second seldom.
inline Shape shape_of(const std::array<uint8_t, 256>& letters, const uint8_t* word, int n) {
  const bool first_capital = (letters[word[0]] & kUpper) != 0;
  int last = letters[word[0]] & ~kUpper;
  if (never_first(last)) return Shape::neither;
  if (n == 1) return !first_capital && is_one_letter_word(last) ? Shape::word : Shape::neither;
  bool vowel = is_vowel(last);
  int run = 1, capitals_after_first = 0, often = 0;
  for (int k = 1; k < n; ++k) {
    const int l = letters[word[k]];
    const int letter = l & ~kUpper;
    capitals_after_first += l >> 6;  // kUpper
    run = letter == last ? run + 1 : 1;
    if (run == 3) return Shape::neither;
    const Tables::Pair pair = kTables.pair[last][letter];
    if (pair == Tables::never) return Shape::neither;
    often += pair == Tables::often;
    vowel = vowel || is_vowel(letter);
    last = letter;
  }
  if (!vowel) return Shape::neither;
  // Of the n - 1 pairs, all must be frequent in three letters, half in more.
  const bool strong = n == 3 ? often == 2 : 2 * often >= n - 1;
  if (capitals_after_first == 0) return n >= 3 && !strong ? Shape::weak_word : Shape::word;
  return first_capital && capitals_after_first == n - 1 ? Shape::capitals : Shape::neither;
}

}  // namespace

void RussianWords::feed(const uint8_t* p, const uint8_t* end) {
  if (ended_) return;
  while (p < end) {
    if (length_ == 0) {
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
      if (length_ < kLongest) word_[length_] = b;
      ++length_;
      continue;
    }
    if (length_ > 0) end_word();
    if (b == 26) {
      ended_ = true;
      return;
    }
  }
}

// 866 counts the letters of a run that reads as a word there; 1251 and
// KOI8-R count, between their punctuation, the letters of words of two
// letters or more (good; strong words of three letters or more apart), and
// the bytes of everything that reads as no Russian there (bad).  Single
// letters and words in capitals say nothing for them, nor does a two-letter
// piece against them, nor a piece of 866's Ukrainian and Belarusian
// letters either way.
void RussianWords::end_word() {
  if (length_ > kLongest) {
    // As much as its first kLongest + 1 bytes: where the counting starts
    // inside a run, no more of it may be known.
    bad_[1] += kLongest + 1;
    bad_[2] += kLongest + 1;
    length_ = 0;
    return;
  }
  uint8_t kinds = 0;
  for (int k = 0; k < length_; ++k) kinds |= kTables.kinds[word_[k]];
  if ((kinds & 1) == 0) {
    const Shape shape = shape_of(kTables.of[0], word_, length_);
    if (shape == Shape::word || shape == Shape::weak_word) good_[0] += length_;
  }
  for (int page = 1; page < 3; ++page) {
    // Most runs of an 866 text are one piece with something that is no
    // letter here.
    if ((kinds >> 2 * page & 3) == 1) {
      bad_[page] += length_;
      continue;
    }
    const auto& letters = kTables.of[page];
    for (int k = 0; k < length_;) {
      if (letters[word_[k]] == kSeparator) {
        ++k;
        continue;
      }
      int n = 0;
      bool letters_only_here = true, outside_866_letters = false;
      while (k + n < length_ && letters[word_[k + n]] != kSeparator) {
        letters_only_here = letters_only_here && letters[word_[k + n]] != kNotLetter;
        outside_866_letters = outside_866_letters || word_[k + n] < 0xF0 || word_[k + n] > 0xF7;
        ++n;
      }
      // Bytes F0..F7 are 866's Ё ё Є є Ї ї Ў ў, and 1251's р..ч: a piece of
      // nothing else is as likely those letters as a word, and says nothing.
      if (outside_866_letters && !letters_only_here) {
        bad_[page] += n;
      } else if (outside_866_letters && n >= 2) {
        const Shape shape = shape_of(letters, word_ + k, n);
        if (shape == Shape::word || shape == Shape::weak_word) good_[page] += n;
        if (shape == Shape::word && n >= 3) strong_[page] += n;
        else if (shape == Shape::neither && n >= 3) bad_[page] += n;
      }
      k += n;
    }
  }
  length_ = 0;
}

void RussianWords::finish() {
  if (length_ > 0) end_word();
  ended_ = true;
}

int64_t RussianWords::score(Encoding page) const {
  for (int k = 0; k < 3; ++k)
    if (kPages[k] == page) return good_[k];
  return 0;
}

int64_t RussianWords::against(Encoding page) const {
  for (int k = 0; k < 3; ++k)
    if (kPages[k] == page) return bad_[k];
  return 0;
}

Encoding RussianWords::best() const {
  const int k = good_[1] >= good_[2] ? 1 : 2;
  const bool clear = strong_[k] >= 3 && good_[k] > 2 * good_[0] && good_[k] >= 4 * bad_[k];
  return clear ? kPages[k] : Encoding::cp866;
}

}  // namespace encoding
