// The encoding layer: the code page table against an independent one, strict
// UTF-8 decoding, and the guess of a file's encoding.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "encoding/encoding.h"
#include "support/cp866.h"
#include "support/utf8_reading.h"

namespace {

using encoding::Encoding;

// The unqualified cp866_to_utf8 is the tests' helper, the one under encoding:: is the code under
// test. For each byte the string conversion and the single-byte form must both match the helper's
// answer.
TEST(CodePage866, EveryByteGoesToItsCharacterAndBack) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::string expected = cp866_to_utf8(byte);  // the tests' own table
    EXPECT_EQ(encoding::cp866_to_utf8(byte), expected) << "byte " << b;
    const encoding::Utf8Form& form = encoding::cp866_utf8_form(static_cast<uint8_t>(b));
    EXPECT_EQ(std::string(form.bytes, form.length), expected) << "byte " << b;
    // Going to Unicode and back must give the same number, which also shows that no two bytes
    // share a character: one of the two would come back as the other.
    EXPECT_EQ(encoding::unicode_to_cp866(encoding::cp866_to_unicode(static_cast<uint8_t>(b))), b);
  }
}

TEST(CodePage866, CharactersOutsideTheCodePageAreRefused) {
  // -1 is the refusal, a value no byte can have. 0x00AB and 0x00BB fit in a byte, so this also
  // catches a code point passed through as if it were its own 866 code.
  for (char32_t cp : {0x00ABu, 0x00BBu, 0x2014u, 0x20ACu, 0x0402u, 0x1F600u})
    EXPECT_EQ(encoding::unicode_to_cp866(cp), -1) << std::hex << static_cast<unsigned>(cp);
  // Converting a whole string does not fail on such characters: each quote becomes one '?', while
  // Ё and ж between them become 0xF0 and 0xA6.
  EXPECT_EQ(encoding::utf8_to_cp866("«Ёж»"), std::string("?\xF0\xA6?"));
}

// A length of 1 to 4 is a whole character, 0 a form that the end of the input cuts short, and -1
// bytes that no further input could mend. Both failures leave kInvalid in cp.
struct DecodeCase {
  const char* what;
  std::string bytes;
  int length;        // what decode_utf8 returns
  char32_t cp;
};

TEST(Utf8, DecodesStrictly) {
  // The last case shows why valid UTF-8 alone does not settle a file's encoding: the 866 bytes F0
  // AB AA A0 also make one well-formed character, 0x2B000 + 0xA80 + 0x20 = 0x2BAA0. The literal
  // "\xD0" "A" is in two parts because A is a hex digit and would be read into the escape.
  const std::vector<DecodeCase> cases = {
      {"ASCII", "A", 1, 'A'},
      {"Cyrillic", "\xD0\xAF", 2, 0x042F},
      {"three bytes", "\xE2\x84\x96", 3, 0x2116},
      {"four bytes", "\xF0\x9F\x98\x80", 4, 0x1F600},
      {"cut after the lead byte", "\xD0", 0, encoding::kInvalid},
      {"cut after two of three", "\xE2\x84", 0, encoding::kInvalid},
      {"a lone continuation byte", "\x80", -1, encoding::kInvalid},
      {"overlong two bytes", "\xC0\xAF", -1, encoding::kInvalid},
      {"overlong three bytes", "\xE0\x80\xAF", -1, encoding::kInvalid},
      {"a surrogate", "\xED\xA0\x80", -1, encoding::kInvalid},
      {"past U+10FFFF", "\xF4\x90\x80\x80", -1, encoding::kInvalid},
      {"a lead byte followed by ASCII", "\xD0" "A", -1, encoding::kInvalid},
      {"866 bytes of Ёлка", "\xF0\xAB\xAA\xA0", 4, 0x2BAA0},
  };
  for (const auto& c : cases) {
    const auto* p = reinterpret_cast<const uint8_t*>(c.bytes.data());
    char32_t cp = 0;
    EXPECT_EQ(encoding::decode_utf8(p, p + c.bytes.size(), cp), c.length) << c.what;
    EXPECT_EQ(cp, c.cp) << c.what;
  }
  // Four bytes hold the longest UTF-8 form. Nothing relies on a terminator, since n carries the
  // length; the four code points below take 1, 2, 3 and 4 bytes in turn.
  char out[4];
  for (char32_t cp : {0x41u, 0x42Fu, 0x2116u, 0x1F600u}) {
    int n = encoding::encode_utf8(cp, out);
    char32_t back;
    EXPECT_EQ(encoding::decode_utf8(reinterpret_cast<uint8_t*>(out), reinterpret_cast<uint8_t*>(out) + n, back), n);
    EXPECT_EQ(back, cp);
  }
}

// Declared ahead because RussianTextInEveryEncoding uses it before its definition. The unnamed
// namespace opened again further down is the same one within this source, so both name one
// function.
std::string repeated(const std::string& s, int times);

struct GuessCase {
  const char* what;
  std::string bytes;
  Encoding encoding;
  bool ascii_only;
};

// Runs a fresh detector over the bytes, cut into blocks, so no state passes from one call to the
// next. Empty text never reaches feed, and the result is then that of an untouched detector. The
// block must not be zero, or the loop would not advance.
Encoding guess(const std::string& bytes, size_t block, bool* ascii_only = nullptr) {
  encoding::EncodingDetector d;
  // The last block is whatever remains: 10 bytes in blocks of 7 are fed as 7 and then 3.
  for (size_t i = 0; i < bytes.size(); i += block)
    d.feed(reinterpret_cast<const uint8_t*>(bytes.data()) + i, std::min(block, bytes.size() - i));
  Encoding e = d.result();
  if (ascii_only != nullptr) *ascii_only = d.ascii_only();
  return e;
}

TEST(EncodingGuess, DecidesFromTheWholeText) {
  const std::string bom = "\xEF\xBB\xBF";
  // 866 is the answer when nothing speaks for another encoding, so empty and pure ASCII texts give
  // it. The mark settles on UTF-8 even with quotes that 866 lacks, though the same quotes without
  // it do not. A Ctrl-Z ends the evidence: what follows changes neither the guess nor ascii_only.
  const std::vector<GuessCase> cases = {
      {"nothing", "", Encoding::cp866, true},
      {"ASCII only", "@ Hello.\n", Encoding::cp866, true},
      {"the mark alone", bom, Encoding::utf8, false},
      {"the mark before ASCII", bom + "x", Encoding::utf8, false},
      {"Russian in UTF-8", "@ Привет, мир.\n", Encoding::utf8, false},
      {"Russian in 866", utf8_to_cp866("@ Привет, мир.\n"), Encoding::cp866, false},
      {"866 words valid as UTF-8 by accident", utf8_to_cp866("Ёлка раз так\n"), Encoding::cp866, false},
      {"only quotes outside 866", "\xC2\xAB" "x" "\xC2\xBB\n", Encoding::cp866, false},
      {"the mark and quotes", bom + "\xC2\xAB" "x" "\xC2\xBB\n", Encoding::utf8, false},
      {"box drawing", "\xE2\x94\x80\n", Encoding::utf8, false},
      {"valid Russian, then one 866 byte", "Мир \xE0\n", Encoding::cp866, false},
      {"cut at the very end", "Мир\xD0", Encoding::cp866, false},
      {"an 866 byte after a Ctrl-Z is not read", "Мир\x1A\xE0", Encoding::utf8, false},
      {"Russian only after a Ctrl-Z", "abc\x1A" "Мир", Encoding::cp866, true},
      {"a broken mark", "\xEF\xBB" "A", Encoding::cp866, false},
      {"a lone no-break space among long ASCII runs", std::string(40, 'a') + "\xC2\xA0" + std::string(40, 'a'), Encoding::utf8, false},
      {"an overlong form in a long Russian text", std::string(80, 'a') + "Мир мир мир мир мир мир мир \xC0\x80 мир мир мир мир мир мир мир мир мир мир",
       Encoding::cp866, false},
  };
  for (const auto& c : cases) {
    // Blocks of 1, 2, 3 and 7 bytes cut the mark and the longer characters at different places,
    // while 4096 takes each text whole. A case that fails for only some sizes points to state lost
    // between two calls of feed.
    for (size_t block : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{4096}}) {
      bool ascii_only = false;
      EXPECT_EQ(guess(c.bytes, block, &ascii_only), c.encoding) << c.what << ", blocks of " << block;
      EXPECT_EQ(ascii_only, c.ascii_only) << c.what << ", blocks of " << block;
    }
  }
}

TEST(EncodingGuess, OptionNamesAreRead) {
  const std::vector<std::pair<const char*, Encoding>> names = {
      {"866", Encoding::cp866},          {"CP866", Encoding::cp866},     {"ibm866", Encoding::cp866},
      {"UTF-8", Encoding::utf8},         {"utf8", Encoding::utf8},       {"1251", Encoding::cp1251},
      {"cp1251", Encoding::cp1251},      {"Windows-1251", Encoding::cp1251},
      {"koi8-r", Encoding::koi8r},       {"KOI8R", Encoding::koi8r},
  };
  for (const auto& [name, expected] : names) {
    // The variable starts at an encoding other than the expected one, so a parser that returns
    // true without storing anything fails the second check. For utf8 it starts at cp866, for the
    // others at utf8.
    Encoding e = Encoding::utf8 == expected ? Encoding::cp866 : Encoding::utf8;
    EXPECT_TRUE(encoding::parse_encoding_name(name, e)) << name;
    EXPECT_EQ(e, expected) << name;
  }
  Encoding e;
  // Only the return value matters for refused names; e is never read here. The hyphen is not
  // optional everywhere: utf8 and KOI8R pass without it, windows1251 does not.
  for (const char* wrong : {"koi8-u", "1252", "windows1251", "utf-16", ""})
    EXPECT_FALSE(encoding::parse_encoding_name(wrong, e)) << wrong;
}

// Russian text (UTF-8 in the test's source) in 1251 and KOI8-R, by the
// letters' places in those code pages as the tests know them.
std::string to_page(const std::string& utf8, Encoding page) {
  // A letter's index here is its distance from 0xC0: ю is at 0 and gives 0xC0, м is at 13 and
  // gives 0xCD. The capitals follow in the same order 0x20 higher, and ё is absent because its
  // code lies outside this row.
  const std::u32string koi8_small = U"юабцдефгхийклмнопярстужвьызшэщчъ";  // 0xC0..0xDF
  std::string out;
  const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
  const auto* end = p + utf8.size();
  while (p < end) {
    char32_t c;
    // The text must be valid UTF-8, since p moves by the returned length: a cut-off form returns 0
    // and would hold the loop in place.
    p += encoding::decode_utf8(p, end, c);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (page == Encoding::cp1251) {
      // 1251 keeps А..я in Unicode order from 0xC0, so a subtraction is enough: н is U+043D, 0x2D
      // past А, and gives 0xED. Ё and ё lie outside that row and are named one by one. Beyond
      // ASCII, Russian letters are the only characters this can take.
      out += static_cast<char>(c == U'ё' ? 0xB8 : c == U'Ё' ? 0xA8 : 0xC0 + (c - U'А'));
    } else {
      // Ё is U+0401, before А, so this range misses it; that is why the lines below ask for Ё
      // separately.
      const bool capital = c >= U'А' && c <= U'Я';
      // Unicode has small letters 0x20 above the capitals, KOI8-R has them 0x20 below. A capital
      // is therefore made small for the search and moved up afterwards: Ю becomes ю, index 0, and
      // ends as 0xC0 + 0x20 = 0xE0.
      const char32_t small = c == U'Ё' ? U'ё' : capital ? c + 0x20 : c;
      out += static_cast<char>(small == U'ё' ? (capital || c == U'Ё' ? 0xB3 : 0xA3)
                                             : 0xC0 + koi8_small.find(small) + (capital ? 0x20 : 0));
    }
  }
  return out;
}

std::string in_encoding(const std::string& utf8, Encoding e) {
  switch (e) {
    case Encoding::utf8: return utf8;
    case Encoding::cp866: return utf8_to_cp866(utf8);
    default: return to_page(utf8, e);
  }
}

// The same Russian texts in each of the four encodings, from one word up,
// are taken for what they are; the short words whose bytes are Russian in
// more than one code page are left to 866.
TEST(EncodingGuess, RussianTextInEveryEncoding) {
  const std::vector<std::string> texts = {
      "Привет",
      "Привет, мир",
      "мир",
      "Съешь же ещё этих мягких французских булок, да выпей чаю.",
      "@ Программа печатает таблицу квадратов.\n@p program Таблица;\nbegin writeln('Здравствуй, мир') end.\n",
      "@* Ёлка. Это ёж и ель, их Ёжик видит, но Ёлки нет.\n",
      repeated("@ Модуль читает строку и считает слова; {пустые строки пропускаются}.\n", 50),
  };
  for (const std::string& text : texts)
    for (Encoding e : {Encoding::cp866, Encoding::cp1251, Encoding::koi8r, Encoding::utf8})
      for (size_t block : {size_t{1}, size_t{5}, size_t{4096}})
        EXPECT_EQ(guess(in_encoding(text, e), block), e) << encoding::encoding_name(e) << ", blocks of " << block << ": " << text;
  struct Ambiguous {
    const char* what;
    std::string bytes;
  };
  // The same bytes are plausible Russian in two code pages: ED E5 is эх in 866 and не in 1251.
  // With so little text the detector must fall back to 866, so a change to the word scores that
  // makes it bolder shows up here.
  const std::vector<Ambiguous> ambiguous = {
      {"866 эх is 1251 не", "\xED\xE5"},
      {"1251 он is 866 юэ", to_page("он", Encoding::cp1251)},
      {"1251 где is 866 уфх", to_page("где", Encoding::cp1251)},
      {"a one-letter 1251 word, 866 no-break space", to_page("я", Encoding::cp1251)},
      {"a one-letter 1251 word, 866 р", to_page("и", Encoding::cp1251)},
      {"one KOI8-R capital, 866 р", to_page("Ю", Encoding::koi8r)},
      {"in capitals", to_page("СССР", Encoding::cp1251)},
  };
  for (const auto& c : ambiguous) EXPECT_EQ(guess(c.bytes, 4096), Encoding::cp866) << c.what;
}

// 866 files the other code pages could read as words: pseudographic
// frames (whose 866 bytes are KOI8-R's small letters and 1251's capitals)
// and words whose bytes are letters elsewhere too.
TEST(EncodingGuess, Cp866IsNeverTakenForAnotherCodePage) {
  const std::vector<std::string> texts = {
      "{ ┌──────┬──────┐ }\n{ │ Имя  │ Тип  │ }\n{ ├──────┼──────┤ }\n{ │ x    │ цел. │ }\n{ └──────┴──────┘ }\n",
      "{ ╔════════╗ }\n{ ║ Итоги  ║ }\n{ ╚════════╝ }\n",
      "{ ░▒▓█ тень █▓▒░ }",
      "{ ┌─┐ }\n{ └─┘ }\n",
      "{ ┌──┐ ┌──┐ }\n{ └──┘ └──┘ }\n(* ╔═╗ *)\n(* ╚═╝ *)\n",
      "эх тут рот сон эхо",
      "Ёлка раз так\n",
      "@ Ёж. @p x:=y; {Ёж}",
      // 866's Ukrainian and Belarusian letters, bytes F0..F7: 1251's р..ч,
      // alone, beside a few short Russian words, and beside a frame.
      "@ Буквы. @p x:=y; {ЁёЄєЇїЎў}\n",
      "@ Ёж и {ЁёЄєЇїЎў}\n",
      "@ Ёж {╔══╗ ЁёЄєЇїЎў ╚══╝} и\n",
      "@ x ЄєЄ y\n",
      // Block graphics alone: KOI8-R's small letters.
      "{ ▄█▄ }\n",
  };
  for (const std::string& text : texts) {
    const std::string bytes = encoding::utf8_to_cp866(text);  // box drawing too
    // The detector is used directly instead of through guess because the failure message prints
    // its word scores for all three code pages.
    encoding::EncodingDetector d;
    d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(d.result(), Encoding::cp866) << text << " (866 " << d.words().score(Encoding::cp866) << ", 1251 "
                                            << d.words().score(Encoding::cp1251) << ", KOI8-R "
                                            << d.words().score(Encoding::koi8r) << ")";
  }
}

}  // namespace

namespace {

using encoding::FaultKind;
using encoding::Simd;

// Every way of the runs this processor offers, from the plain one up; the
// best is used again afterwards.
struct EachSimdLevel {
  // Only levels that limit_simd confirms by returning them unchanged are listed, from the plainest
  // up. A processor without AVX-512 gives a shorter list, not a failure.
  std::vector<Simd> levels;
  EachSimdLevel() {
    for (Simd s : {Simd::sse2, Simd::ssse3, Simd::avx512})
      if (encoding::limit_simd(s) == s) levels.push_back(s);
    encoding::limit_simd(Simd::avx512);
  }
  // The limit is set by a free function and outlives the object, so without this the later tests
  // would run at whatever level was tried last.
  ~EachSimdLevel() { encoding::limit_simd(Simd::avx512); }
};

const char* name_of(Simd s) { return s == Simd::sse2 ? "SSE2" : s == Simd::ssse3 ? "SSSE3" : "AVX-512"; }

using Reading = Utf8Reading;

// The plain reading, with a table of code page 866 of the tests' own and
// the typography as the tests know it.
Reading read_plainly(const std::string& utf8) {
  // The reverse of the tests' own table: each byte's UTF-8 form is decoded and its character
  // mapped back to the byte. Only the decoder is borrowed from the code under test, not its code
  // page table.
  std::map<char32_t, char> to_866;
  for (int b = 0; b < 256; ++b) {
    const std::string form = cp866_to_utf8(std::string(1, static_cast<char>(b)));
    char32_t cp;
    const auto* f = reinterpret_cast<const uint8_t*>(form.data());
    encoding::decode_utf8(f, f + form.size(), cp);
    to_866[cp] = static_cast<char>(b);
  }
  // The no-break space is in 866 too, as 0xFF. It is therefore reported as typography and still
  // read as its own byte, while « is reported and becomes '?'.
  const std::u32string typography = U"«»„“—–…\u00A0";
  Reading r;
  const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
  const auto* end = p + utf8.size();
  while (p < end) {
    char32_t cp;
    const int n = encoding::decode_utf8(p, end, cp);
    // A fault's place is counted in the 866 output and taken before the character is added. «да»
    // reads as ?да? with faults at 0 and 3, though the closing quote starts at byte 6 of the
    // input.
    const auto at = static_cast<uint32_t>(r.text.size());
    // Cut-off and malformed forms are treated alike, and only one byte is passed over. C0 80 thus
    // gives two faults and two question marks, each fault carrying its own raw byte as the
    // character.
    if (n <= 0) {
      r.faults.push_back({at, FaultKind::not_utf8, *p});
      r.text += '?';
      ++p;
      continue;
    }
    p += n;
    const auto it = to_866.find(cp);
    // Typography is asked about first, so a quote gives one fault of that kind and not a second
    // one for being outside 866.
    if (typography.find(cp) != std::u32string::npos) r.faults.push_back({at, FaultKind::typography, cp});
    else if (it == to_866.end()) r.faults.push_back({at, FaultKind::not_in_cp866, cp});
    r.text += it == to_866.end() ? '?' : it->second;
  }
  return r;
}

Reading read_in_pieces(const std::string& utf8, size_t piece) {
  const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
  // The leading :: is needed: this overload hides the support's function of the same name inside
  // the namespace.
  return ::read_in_pieces(p, p + utf8.size(), piece);
}

std::string repeated(const std::string& s, int times) {
  std::string out;
  for (int k = 0; k < times; ++k) out += s;
  return out;
}

// Texts with every kind of character the runs meet, long enough for the
// widest blocks, with whatever spoils a block somewhere in the middle.
const std::vector<std::string>& texts() {
  // Built once and handed out by reference. Where a text starts with six rounds of "Мир мир мир ",
  // 126 bytes come before the character that spoils the block, so even 64-byte blocks have clean
  // text to run over first.
  static const std::vector<std::string> t = {
      std::string(200, 'a'),
      repeated("Съешь же ещё этих мягких французских булок, да выпей чаю. Ёж ёлка.\r\n", 3),
      repeated("Мир мир мир мир мир мир мир мир ", 4) + "«да»" + repeated(" мир", 20),  // not in 866
      repeated("Мир мир мир ", 6) + "\xE2\x94\x80" + repeated("мир ", 20),                 // three bytes
      repeated("Мир мир мир ", 6) + "\xD0" + repeated("мир ", 20),                         // broken
      repeated("Мир мир мир ", 6) + "\xC0\x80" + repeated("мир ", 20),                     // overlong
      repeated("Мир мир мир ", 6) + "\x1A" + repeated("мир ", 20),                         // Ctrl-Z
      repeated("ab\xC2\xA0 no-break space and \xC2\xB0 degrees, ", 5),
      repeated("Ѐ Ђ Ѓ Є Ѕ Ї Ў ў ѐ ё ќ №\t", 8),
      repeated("Мир ", 30) + "\xE2\x94",  // cut at the very end
  };
  return t;
}

// Calls check(level, text) for every way of the runs, every text and every
// shift of it against the blocks.
template <class Check>
void for_each_text(Check check) {
  // Lives for the whole walk, and its destructor lifts the limit again after the last level.
  EachSimdLevel each;
  for (Simd level : each.levels) {
    encoding::limit_simd(level);
    // Shifts of 0 to 16 ASCII letters move the text through every position against a 16-byte block
    // and once round to the start.
    for (const std::string& t : texts())
      for (size_t shift = 0; shift < 17; ++shift) check(level, std::string(shift, 'x') + t);
  }
}

TEST(Utf8Reading, AgreesWithThePlainReadingWhereverTheBlocksFall) {
  // A failed ASSERT leaves only this lambda: the remaining piece sizes of that text are skipped,
  // and the walk goes on with the next one. The small pieces split characters between two calls,
  // the large ones leave room for whole blocks.
  for_each_text([](Simd level, const std::string& text) {
    const Reading expected = read_plainly(text);
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}, size_t{4096}})
      ASSERT_EQ(read_in_pieces(text, piece), expected) << name_of(level) << ", pieces of " << piece << ": " << text;
  });
}

TEST(Utf8Reading, RussianTextGoesByBlocks) {
  // The plain reading agrees with any split, even none taken by blocks:
  // this shows the blocks are really used where they can be.
  EachSimdLevel each;
  const std::string text = repeated("Съешь же ещё этих мягких французских булок. ", 10);
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  for (Simd level : each.levels) {
    // SSE2 stands for the plain way here, so no progress by blocks is asked of it.
    if (level == Simd::sse2) continue;
    encoding::limit_simd(level);
    // An 866 character is one byte and its UTF-8 form at least one, so the input's size is enough
    // for the result.
    std::vector<uint8_t> out(text.size());
    size_t written = 0;
    // The sentence is 80 bytes long and the text 800, so more than 720 must be converted in one
    // call. Every sentence has a ё in it, so a run that stopped at that letter would fail.
    EXPECT_GT(encoding::convert_simple_utf8(p, p + text.size(), out.data(), &written), text.size() - 80)
        << name_of(level);
  }
}

TEST(Utf8Reading, TheGuessesPassOverWhatItShould) {
  for_each_text([](Simd level, const std::string& text) {
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    bool non_ascii = false, cp866 = false;
    // The return value is the number of bytes passed over from the start. Both flags begin false,
    // so what they hold afterwards comes from this call alone.
    const size_t skipped = encoding::skip_simple_utf8(p, p + text.size(), &non_ascii, &cp866);
    // What was passed over is UTF-8, and the flags say what the guess says
    // of it.
    for (const auto& fault : read_plainly(text.substr(0, skipped)).faults)
      EXPECT_NE(fault.kind, FaultKind::not_utf8) << name_of(level) << ": " << text;
    bool ascii_only = true;
    const Encoding e = guess(text.substr(0, skipped), 4096, &ascii_only);
    EXPECT_EQ(non_ascii, !ascii_only) << name_of(level) << ": " << text;
    // The cp866 flag must be set exactly when the passed-over part alone would be guessed as
    // UTF-8. For a part in pure ASCII the guess is 866, so both flags stay false.
    EXPECT_EQ(cp866, e == Encoding::utf8) << name_of(level) << ": " << text;
    EXPECT_TRUE(text.find('\x1A') == std::string::npos || text.find('\x1A') >= skipped)
        << "a run went past a Ctrl-Z";
  });
}

TEST(Cp866Writing, RunsAgreeWithTheTable) {
  EachSimdLevel each;
  std::string all_bytes;
  // Placed after a stretch of Russian, the bytes 1 to 255 make a run meet control characters, Ё
  // and pseudographics, at which it has to stop. Zero is left out.
  for (int b = 1; b < 256; ++b) all_bytes += static_cast<char>(b);
  const std::vector<std::string> cp866_texts = {
      utf8_to_cp866(repeated("Съешь же этих мягких французских булок, да выпей чаю. ", 4)),
      utf8_to_cp866(repeated("Мир мир ", 8)) + all_bytes + utf8_to_cp866(repeated("мир ", 20)),
      std::string(100, 'a') + "\t" + std::string(100, 'b'),
  };
  for (Simd level : each.levels) {
    encoding::limit_simd(level);
    for (const std::string& t : cp866_texts) {
      // 33 shifts cover every position against a 32-byte block.
      for (size_t shift = 0; shift < 33; ++shift) {
        const std::string text = std::string(shift, 'x') + t;
        const auto* p = reinterpret_cast<const uint8_t*>(text.data());
        // Inside a run a byte becomes at most two, since А..я take two bytes in UTF-8 and ASCII
        // one.
        std::vector<char> out(2 * text.size());
        size_t written = 0;
        // Two counts are needed because input and output differ in length: taken is in 866 bytes,
        // written in UTF-8 bytes.
        const size_t taken = encoding::spread_cp866_run(p, p + text.size(), out.data(), &written);
        EXPECT_EQ(std::string(out.data(), written), cp866_to_utf8(text.substr(0, taken)))
            << name_of(level) << ", shifted " << shift;
        // A run is printable ASCII and А..я, and it is not cut short by
        // more than a block.
        size_t simple = 0;
        // Finds by single bytes how far a run could go. In 866 the letters А..п are 0x80..0xAF and
        // р..я are 0xE0..0xEF, with pseudographics between them; Ё, at 0xF0, ends a run.
        while (simple < text.size()) {
          const auto c = static_cast<unsigned char>(text[simple]);
          if (!((c >= ' ' && c < 127) || (c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xEF))) break;
          ++simple;
        }
        EXPECT_LE(taken, simple) << name_of(level) << ", shifted " << shift;
        // The plain level has only the upper bound, so taking nothing is allowed there. The others
        // must come within 32 bytes: with 100 letters before the tab and no shift, taken has to be
        // from 68 to 100.
        if (level != Simd::sse2) {
          EXPECT_GE(taken + 32, simple) << name_of(level) << ", shifted " << shift;
        }
      }
    }
  }
}

}  // namespace

// The guess over many generated files, with fixed seeds: 866 sources of
// random runs of its letters and pseudographic characters among the
// format's syntax stay 866; Russian sentences in 1251 and KOI8-R, sources
// and change files, are taken for what they are; UTF-8 with a few stray
// bytes is UTF-8, and the reading names every stray byte.
namespace {

// A small generator of its own makes a seed give the same files with every standard library. Each
// draw moves the state on, so adding or reordering calls changes all that follows for that seed.
struct Random {
  uint32_t state;
  uint32_t below(uint32_t n) {
    // The product wraps modulo 2^32, as unsigned arithmetic does. The low eight bits are dropped
    // because they repeat after short periods in such a generator. n must not be zero.
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  }
};

// The single space is listed twice and so is drawn twice as often as the other pieces.
const std::vector<std::string> kSyntax = {
    "@ ", "@* ", "@p ", "@<Имя@>=", "@<", "@>", "@d ", " == ", ":=", "begin ", "end;", "{", "}", "|x|",
    "(", ")", ";", " ", " ", "\n", "writeln('", "')", "@^", "@.", "if ", " then ", "x1", "42",
};

// Only the last sentence has characters that to_page cannot take; the others are ASCII and Russian
// letters.
const std::vector<std::string> kSentences = {
    "Съешь же ещё этих мягких французских булок, да выпей чаю.",
    "Программа печатает таблицу квадратов первых десяти чисел и ждёт нажатия клавиши.",
    "В лесу родилась ёлочка, в лесу она росла, зимой и летом стройная, зелёная была.",
    "Модуль читает строку и считает слова; пустые строки пропускаются.",
    "Если файл не найден, процедура сообщает об ошибке и завершает работу.",
    "Вчера мы гуляли в парке, а сегодня будем решать задачи по геометрии.",
    "Здесь объявляются глобальные переменные, счётчики и флажки, нужные всем частям программы.",
    "Лёгкий ветер шевелил жёлтые листья, и тихо журчал ручей под мостом.",
    "Цикл повторяется, пока указатель не дойдёт до конца списка.",
    "«Таблица» — это массив записей, отсортированный по ключу…",
};

// to_page, with the quotes, the dash and the ellipsis of 1251 (0xAB, 0xBB,
// 0x97, 0x85).
std::string to_page_with_typography(const std::string& utf8, Encoding page) {
  const std::vector<std::pair<std::string, char>> marks = {{"«", '\xAB'}, {"»", '\xBB'}, {"—", '\x97'}, {"…", '\x85'}};
  std::string out, piece;
  for (size_t at = 0; at < utf8.size();) {
    bool mark = false;
    for (const auto& [text, byte] : marks) {
      // For KOI8-R no mark is ever matched, so the caller has to replace them beforehand, or they
      // would reach to_page.
      if (page == Encoding::cp1251 && utf8.compare(at, text.size(), text) == 0) {
        // The text gathered so far is converted before the mark's byte is added, which keeps the
        // order. A mark's bytes can match only at the start of a character, so piece always holds
        // whole characters, as to_page requires.
        out += to_page(piece, page) + byte;
        piece.clear();
        at += text.size();
        mark = true;
      }
    }
    if (!mark) piece += utf8[at++];
  }
  return out + to_page(piece, page);
}

std::string random_866_source(Random& r) {
  std::string pool;  // every letter and pseudographic character of 866
  for (int b = 0x80; b <= 0xF7; ++b) pool += static_cast<char>(b);
  std::string out;
  // From 2 to 41 pieces of syntax, about half of them followed by a run of 1 to 8 characters from
  // the pool.
  const int pieces = 2 + static_cast<int>(r.below(40));
  for (int k = 0; k < pieces; ++k) {
    out += kSyntax[r.below(static_cast<uint32_t>(kSyntax.size()))];
    if (r.below(2) == 0) continue;
    const int run = 1 + static_cast<int>(r.below(8));
    for (int j = 0; j < run; ++j) out += pool[r.below(static_cast<uint32_t>(pool.size()))];
  }
  return out;
}

std::string random_sentences(Random& r, int count) {
  std::string out = "@ ";
  // Sentences are joined by a space and a line end in turn, beginning with the space.
  for (int k = 0; k < count; ++k) out += kSentences[r.below(static_cast<uint32_t>(kSentences.size()))] + (k % 2 ? "\n" : " ");
  return out + "\n@p x:=y;\n";
}

TEST(EncodingGuess, HoldsOverGeneratedFiles) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    Random r{seed};
    const std::string cp866 = random_866_source(r);
    for (size_t block : {size_t{7}, size_t{4096}})
      EXPECT_EQ(guess(cp866, block), Encoding::cp866) << "seed " << seed << ": " << encoding::cp866_to_utf8(cp866);

    const std::string prose = random_sentences(r, 1 + static_cast<int>(r.below(3)));
    // A change file with a single sentence: the hard case, where one line of Russian among ASCII
    // must be enough to name the code page.
    const std::string change = "@x\nbegin\n@y\n" + kSentences[r.below(static_cast<uint32_t>(kSentences.size()))] + "\n@z\n";
    for (Encoding page : {Encoding::cp1251, Encoding::koi8r}) {
      // The quotes, dash and ellipsis as 1251 has them; KOI8-R lacks them.
      std::string source = prose, changes = change;
      if (page == Encoding::koi8r) {
        for (auto [from, to] : {std::pair{"«", "\""}, std::pair{"»", "\""}, std::pair{"—", "-"}, std::pair{"…", "..."}}) {
          // The length replaced is counted in UTF-8 bytes, 2 for « and 3 for —, so the whole
          // character goes. No replacement contains its own mark, so the search comes to an end.
          for (std::string* t : {&source, &changes})
            for (size_t at; (at = t->find(from)) != std::string::npos;) t->replace(at, std::string(from).size(), to);
        }
      }
      EXPECT_EQ(guess(to_page_with_typography(source, page), 4096), page) << "seed " << seed << ": " << source;
      EXPECT_EQ(guess(to_page_with_typography(changes, page), 4096), page) << "seed " << seed << ": " << changes;
    }

    // UTF-8 with one, two or ten stray bytes, at places between characters
    // that are never next to one another.
    for (int strays : {1, 2, 10}) {
      std::string text = random_sentences(r, 8);
      std::vector<size_t> places;
      // Takes only positions where a character starts, and at least two bytes apart. Side by side,
      // a stray 0xC3 and 0x80 would read as the valid character U+00C0, and the count of faults
      // would no longer match.
      for (size_t at = 1; at < text.size(); ++at)
        if ((static_cast<uint8_t>(text[at]) & 0xC0) != 0x80 && (places.empty() || at > places.back() + 1)) places.push_back(at);
      std::vector<size_t> chosen;
      // The places are divided into equal stretches and one is drawn from each, so they are
      // distinct and ascending. With 100 places and 10 strays, the fourth falls between 30 and 39.
      for (int k = 0; k < strays; ++k) chosen.push_back(places[(places.size() / strays) * k + r.below(static_cast<uint32_t>(places.size() / strays))]);
      const uint8_t kStray[] = {0x8E, 0xC3, 0xFF, 0xD0, 0x80, 0xE2};
      std::vector<uint8_t> bytes;
      // Going from the last place to the first keeps the earlier offsets valid, as an insertion
      // moves only what follows it. Adding each byte at the front of the list restores the order
      // of the text.
      for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) {
        const uint8_t b = kStray[r.below(sizeof kStray)];
        text.insert(*it, 1, static_cast<char>(b));
        bytes.insert(bytes.begin(), b);
      }
      for (size_t block : {size_t{3}, size_t{4096}})
        EXPECT_EQ(guess(text, block), Encoding::utf8) << "seed " << seed << ", " << strays << " stray bytes";
      std::vector<uint8_t> named;
      // The sentence with quotes may have been drawn, and it brings typography faults of its own;
      // only the not_utf8 ones are compared.
      for (const auto& fault : read_in_pieces(text, 4096).faults)
        if (fault.kind == FaultKind::not_utf8) named.push_back(static_cast<uint8_t>(fault.character));
      // Both the values and their order must match: one fault for each stray byte, none for the
      // characters around it.
      EXPECT_EQ(named, bytes) << "seed " << seed << ", " << strays << " stray bytes";
    }
  }
}

}  // namespace
