// The encoding layer: the code page table against an independent one, strict
// UTF-8 decoding, and the guess of a file's encoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoding/encoding.h"
#include "support/cp866.h"

namespace {

using encoding::Encoding;

TEST(CodePage866, EveryByteGoesToItsCharacterAndBack) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::string expected = cp866_to_utf8(byte);  // the tests' own table
    EXPECT_EQ(encoding::cp866_to_utf8(byte), expected) << "byte " << b;
    const encoding::Utf8Form& form = encoding::cp866_utf8_form(static_cast<uint8_t>(b));
    EXPECT_EQ(std::string(form.bytes, form.length), expected) << "byte " << b;
    EXPECT_EQ(encoding::unicode_to_cp866(encoding::cp866_to_unicode(static_cast<uint8_t>(b))), b);
  }
}

TEST(CodePage866, CharactersOutsideTheCodePageAreRefused) {
  for (char32_t cp : {0x00ABu, 0x00BBu, 0x2014u, 0x20ACu, 0x0402u, 0x1F600u})
    EXPECT_EQ(encoding::unicode_to_cp866(cp), -1) << std::hex << static_cast<unsigned>(cp);
  EXPECT_EQ(encoding::utf8_to_cp866("«Ёж»"), std::string("?\xF0\xA6?"));
}

struct DecodeCase {
  const char* what;
  std::string bytes;
  int length;        // what decode_utf8 returns
  char32_t cp;
};

TEST(Utf8, DecodesStrictly) {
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
  char out[4];
  for (char32_t cp : {0x41u, 0x42Fu, 0x2116u, 0x1F600u}) {
    int n = encoding::encode_utf8(cp, out);
    char32_t back;
    EXPECT_EQ(encoding::decode_utf8(reinterpret_cast<uint8_t*>(out), reinterpret_cast<uint8_t*>(out) + n, back), n);
    EXPECT_EQ(back, cp);
  }
}

struct GuessCase {
  const char* what;
  std::string bytes;
  Encoding encoding;
  bool ascii_only;
};

Encoding guess(const std::string& bytes, size_t block, bool* ascii_only = nullptr) {
  encoding::EncodingDetector d;
  for (size_t i = 0; i < bytes.size(); i += block)
    d.feed(reinterpret_cast<const uint8_t*>(bytes.data()) + i, std::min(block, bytes.size() - i));
  Encoding e = d.result();
  if (ascii_only != nullptr) *ascii_only = d.ascii_only();
  return e;
}

TEST(EncodingGuess, DecidesFromTheWholeText) {
  const std::string bom = "\xEF\xBB\xBF";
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
  };
  for (const auto& c : cases) {
    for (size_t block : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{4096}}) {
      bool ascii_only = false;
      EXPECT_EQ(guess(c.bytes, block, &ascii_only), c.encoding) << c.what << ", blocks of " << block;
      EXPECT_EQ(ascii_only, c.ascii_only) << c.what << ", blocks of " << block;
    }
  }
}

TEST(EncodingGuess, OptionNamesAreRead) {
  Encoding e;
  EXPECT_TRUE(encoding::parse_encoding_name("UTF-8", e));
  EXPECT_EQ(e, Encoding::utf8);
  EXPECT_TRUE(encoding::parse_encoding_name("cp866", e));
  EXPECT_EQ(e, Encoding::cp866);
  EXPECT_FALSE(encoding::parse_encoding_name("koi8-r", e));
}

}  // namespace

namespace {

// The sixteen-byte runs must agree with the plain reading on every kind of
// text, wherever the blocks fall.
TEST(Utf8Runs, AgreeWithTheCharacterByCharacterReading) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::vector<std::string> texts = {
      std::string(40, 'a'),
      "Съешь же ещё этих мягких французских булок, да выпей чаю. Ёж ёлка.",
      "Мир «да» мир мир мир мир мир мир мир мир мир мир мир мир мир мир",  // not in 866
      "Мир мир мир мир мир\xE2\x94\x80мир мир мир мир мир мир мир мир мир",  // three bytes
      "Мир мир мир мир мир мир\xD0мир мир мир мир мир мир мир мир мир мир",  // broken
      "Мир мир мир мир мир мир\x1Aмир мир мир мир мир мир мир мир мир мир",  // Ctrl-Z
      "ab\xC2\xA0 no-break space and \xC2\xB0 degrees, ascii ascii ascii ascii",
  };
  for (const std::string& t : texts) {
    for (size_t shift = 0; shift < 17; ++shift) {
      const std::string text = std::string(shift, 'x') + t + std::string(20, 'y');
      const auto* p = reinterpret_cast<const uint8_t*>(text.data());
      // convert: what was taken must read the same as the table steps read it.
      std::vector<uint8_t> out(text.size() + 16);
      size_t written = 0;
      const size_t taken = encoding::convert_simple_utf8(p, p + text.size(), out.data(), out.size(), &written);
      std::string expected;
      for (size_t i = 0; i < taken;) {
        const encoding::Utf8Step s = encoding::utf8_step_table()[p[i] * 256 + p[i + 1]];
        ASSERT_NE(s.length, 0) << "a run took what the steps refuse, at " << i << " (shift " << shift << ", taken " << taken << ") of " << t;
        expected += static_cast<char>(s.byte);
        i += s.length;
      }
      EXPECT_EQ(std::string(out.begin(), out.begin() + written), expected) << t << " shifted " << shift;
      // skip: the flags say what the guess would say of the part skipped.
      bool non_ascii = false, cp866 = false;
      const size_t skipped = encoding::skip_simple_utf8(p, p + text.size(), &non_ascii, &cp866);
      bool ascii_only = true;
      guess(text.substr(0, skipped), 4096, &ascii_only);
      EXPECT_EQ(non_ascii, !ascii_only) << t << " shifted " << shift;
      EXPECT_EQ(cp866, guess(text.substr(0, skipped), 4096) == Encoding::utf8) << t << " shifted " << shift;
      EXPECT_TRUE(text.find('\x1A') == std::string::npos || text.find('\x1A') >= skipped)
          << "a run went past a Ctrl-Z";
    }
  }
}

}  // namespace
