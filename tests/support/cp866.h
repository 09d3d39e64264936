// Conversion between UTF-8 and code page 866 for tests.
//
// Test sources and fixture files are written in UTF-8, while RIVIZI speaks
// code page 866 on its console and takes its input files byte for byte.
// These helpers let a test state its expectations readably:
//
//   utf8_to_cp866("Готово.")   -> the bytes the console must show
//   cp866_to_utf8(bytes)       -> readable text (every byte maps to a character)
//   cp866_to_display(bytes)    -> the same, but control characters other than
//                                 the line end shown as \xNN, for diff output
//
// utf8_to_cp866 accepts ASCII and the 66 Russian letters only; anything else
// (a typographic dash, a no-break space, a Ukrainian letter, broken UTF-8)
// throws std::invalid_argument, so a stray character in an expectation is
// reported loudly instead of silently changing the bytes compared.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cp866_detail {

// Unicode code points of the bytes 0x80..0xFF of code page 866.
inline constexpr char32_t HIGH_HALF[128] = {
    // 0x80..0x9F: А..Я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    // 0xA0..0xAF: а..п
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    // 0xB0..0xDF: shades and box drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0..0xEF: р..я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    // 0xF0..0xFF: Ё ё Є є Ї ї Ў ў ° ∙ · √ № ¤ ■ no-break space
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

inline void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

inline std::string hex_byte(unsigned char b) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "\\x";
    s += digits[b >> 4];
    s += digits[b & 0x0F];
    return s;
}

}  // namespace cp866_detail

// UTF-8 text made of ASCII and Russian letters -> code page 866 bytes.
inline std::string utf8_to_cp866(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char b0 = static_cast<unsigned char>(utf8[i]);
        if (b0 < 0x80) {
            out += static_cast<char>(b0);
            ++i;
            continue;
        }
        // Decode one multi-byte sequence.
        int extra = 0;
        char32_t cp = 0;
        if ((b0 & 0xE0) == 0xC0) {
            extra = 1;
            cp = b0 & 0x1F;
        } else if ((b0 & 0xF0) == 0xE0) {
            extra = 2;
            cp = b0 & 0x0F;
        } else if ((b0 & 0xF8) == 0xF0) {
            extra = 3;
            cp = b0 & 0x07;
        } else {
            throw std::invalid_argument("utf8_to_cp866: invalid UTF-8 lead byte " +
                                        cp866_detail::hex_byte(b0) + " at offset " +
                                        std::to_string(i));
        }
        if (i + extra >= utf8.size()) {
            throw std::invalid_argument("utf8_to_cp866: truncated UTF-8 sequence at offset " +
                                        std::to_string(i));
        }
        for (int k = 1; k <= extra; ++k) {
            const unsigned char b = static_cast<unsigned char>(utf8[i + k]);
            if ((b & 0xC0) != 0x80) {
                throw std::invalid_argument("utf8_to_cp866: invalid UTF-8 continuation byte at offset " +
                                            std::to_string(i + k));
            }
            cp = (cp << 6) | (b & 0x3F);
        }
        const char32_t least[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[extra]) {
            throw std::invalid_argument("utf8_to_cp866: overlong UTF-8 sequence at offset " +
                                        std::to_string(i));
        }
        unsigned char byte = 0;
        if (cp >= 0x0410 && cp <= 0x042F) {
            byte = static_cast<unsigned char>(0x80 + (cp - 0x0410));  // А..Я
        } else if (cp >= 0x0430 && cp <= 0x043F) {
            byte = static_cast<unsigned char>(0xA0 + (cp - 0x0430));  // а..п
        } else if (cp >= 0x0440 && cp <= 0x044F) {
            byte = static_cast<unsigned char>(0xE0 + (cp - 0x0440));  // р..я
        } else if (cp == 0x0401) {
            byte = 0xF0;  // Ё
        } else if (cp == 0x0451) {
            byte = 0xF1;  // ё
        } else {
            char buf[16];
            static const char digits[] = "0123456789ABCDEF";
            std::string u = "U+";
            int n = 0;
            for (char32_t v = cp; v != 0 || n < 4; v >>= 4) buf[n++] = digits[v & 0xF];
            while (n > 0) u += buf[--n];
            throw std::invalid_argument("utf8_to_cp866: " + u + " at offset " + std::to_string(i) +
                                        " is not ASCII or a Russian letter");
        }
        out += static_cast<char>(byte);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// Code page 866 bytes -> UTF-8. Every byte has a character; bytes below 0x80
// (control characters included) are copied as they are.
inline std::string cp866_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            cp866_detail::append_utf8(out, cp866_detail::HIGH_HALF[b - 0x80]);
        }
    }
    return out;
}

// Like cp866_to_utf8, but every control character except the line end
// (tab, carriage return, NUL, 0x7F, ...) is written as \xNN so that it can
// be seen in a failure message.
inline std::string cp866_to_display(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b == '\n') {
            out += c;
        } else if (b < 0x20 || b == 0x7F) {
            out += cp866_detail::hex_byte(b);
        } else if (b < 0x80) {
            out += c;
        } else {
            cp866_detail::append_utf8(out, cp866_detail::HIGH_HALF[b - 0x80]);
        }
    }
    return out;
}
