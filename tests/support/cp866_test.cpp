// The test helpers' own conversion must be right, or every console
// expectation built with it would be wrong in the same way as the program.
#include "support/cp866.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Checks the conversion helpers in both directions against byte values spelled out as numbers, so
// that the expected side does not depend on the helpers themselves. Further tests cover ASCII, the
// uniqueness of all 256 characters, the inputs that must throw, and the visible form of control
// characters.
std::string bytes_of(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s += static_cast<char>(b);
    return s;
}

TEST(Cp866, RussianAlphabetInAlphabeticalOrder) {
    // Ё/ё stand after Е/е in the alphabet but at 0xF0/0xF1 in the code page.
    EXPECT_EQ(utf8_to_cp866("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"),
              bytes_of({0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0xF0, 0x86, 0x87, 0x88, 0x89,
                        0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x91, 0x92, 0x93, 0x94,
                        0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F}));
    // The small letters are not contiguous: п is 0xAF, but р continues at 0xE0, after the box
    // drawing.
    EXPECT_EQ(utf8_to_cp866("абвгдеёжзийклмнопрстуфхцчшщъыьэюя"),
              bytes_of({0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xF1, 0xA6, 0xA7, 0xA8, 0xA9,
                        0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xE0, 0xE1, 0xE2, 0xE3, 0xE4,
                        0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF}));
}

TEST(Cp866, AsciiAndControlsPassUnchanged) {
    std::string all;
    for (int b = 0; b < 0x80; ++b) all += static_cast<char>(b);
    EXPECT_EQ(utf8_to_cp866(all), all);
    EXPECT_EQ(cp866_to_utf8(all), all);
}

TEST(Cp866, EveryByteHasItsOwnCharacterAndLettersRoundTrip) {
    std::set<std::string> seen;
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        const std::string text = cp866_to_utf8(one);
        // insert reports false for a text already present, so two bytes mapped to one character
        // fail here.
        EXPECT_TRUE(seen.insert(text).second) << "byte " << b << " shares a character";
        // Only these bytes can go back: utf8_to_cp866 throws for the box drawing at 0xB0..0xDF and
        // for everything from 0xF2 on.
        const bool letter_or_ascii = b < 0x80 || (b >= 0x80 && b <= 0xAF) ||
                                     (b >= 0xE0 && b <= 0xF1);
        if (letter_or_ascii) {
            EXPECT_EQ(utf8_to_cp866(text), one) << "byte " << b;
        }
    }
    EXPECT_EQ(cp866_to_utf8(bytes_of({0xB0, 0xC4, 0xDB, 0xFC, 0xFF})), "░─█№\u00A0");
}

TEST(Cp866, RejectsWhatCodePage866LettersCannotHold) {
    // "\xD0" lacks its second byte, "\xD0\x41" has a wrong one, and "\xFF" cannot start a
    // sequence. The last entry decodes to 0x410, below the 0x800 that three bytes require.
    for (const char* bad : {"—", "\u00A0", "є", "№", "€", "é", "\xD0", "\xD0\x41", "\xFF",
                            "\xE0\x90\x90" /* overlong А */}) {
        EXPECT_THROW(utf8_to_cp866(bad), std::invalid_argument) << cp866_to_display(bad);
    }
}

TEST(Cp866, DisplayShowsControlCharacters) {
    // The length 6 covers a, tab, b, carriage return, line end and 0x7F; the NUL is appended
    // separately.
    EXPECT_EQ(cp866_to_display(std::string("a\tb\r\n\x7F", 6) + std::string(1, '\0')),
              "a\\x09b\\x0D\n\\x7F\\x00");
    EXPECT_EQ(cp866_to_display(utf8_to_cp866("Файл")), "Файл");
}

}  // namespace
