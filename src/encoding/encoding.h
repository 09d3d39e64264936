// The encoding layer: code page 866, UTF-8, code pages 1251 and KOI8-R,
// the guess of a file's encoding, and the console's encoding from the
// locale.  The program works
// in code page 866 inside; these helpers convert at its boundaries (reading
// a file, writing the console, writing a document) and nowhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace encoding {

enum class Encoding { cp866, utf8, cp1251, koi8r };

// Parses an option value in any case: "866", "cp866", "ibm866"; "utf-8",
// "utf8"; "1251", "cp1251", "windows-1251"; "koi8-r", "koi8r".  False when
// the text names none of them.
bool parse_encoding_name(std::string_view text, Encoding& out);
// The encoding's usual name, for messages: "866", "UTF-8", "1251", "KOI8-R".
const char* encoding_name(Encoding e);

// ---------------------------------------------------------------- 1251 and KOI8-R
// The character a byte stands for in a single-byte code page (cp866,
// cp1251 or koi8r; bytes below 128 are ASCII).
char32_t single_byte_to_unicode(Encoding page, uint8_t byte);
// The byte of a single-byte code page for a character, or -1 when the code
// page does not have it.
int unicode_to_single_byte(Encoding page, char32_t cp);

// ---------------------------------------------------------------- typography
// Russian typography that a document spells in its own way: guillemets,
// the low and high quotes, the dashes, the ellipsis and the no-break
// space.  Index of the character in the table, or -1.
int typography_index(char32_t cp);
constexpr int kTypographyCount = 8;
struct Typography {
  char32_t character;
  const char* spelling;  // in the document
};
const Typography& typography(int index);

// ---------------------------------------------------------------- code page 866
// The character a byte stands for in code page 866 (bytes below 128 are ASCII).
char32_t cp866_to_unicode(uint8_t byte);
// The byte of code page 866 for a character, or -1 when the code page does
// not have it.
int unicode_to_cp866(char32_t cp);
// True for a character outside ASCII that code page 866 has.
inline bool is_cp866_non_ascii(char32_t cp) { return cp >= 0x80 && unicode_to_cp866(cp) >= 0; }

// The UTF-8 form of each byte of code page 866: up to three bytes, and the
// count.  A table, so that converting a line is one lookup per character.
struct Utf8Form {
  uint8_t length;
  char bytes[3];
};
const Utf8Form& cp866_utf8_form(uint8_t byte);


// The vector instructions the runs below use: SSE2, which every x86-64
// processor has; byte shuffles (SSSE3) for Russian letters sixteen bytes at
// a time; 64 bytes at a time with AVX-512 (BW, VBMI, VBMI2).  The best the
// processor has; a test may ask for less, to try every way the machine can.
enum class Simd { sse2, ssse3, avx512 };
Simd simd_level();
// Uses at most `most`; returns the level now used.
Simd limit_simd(Simd most);

// The longest beginning of [p, end) made of printable ASCII and the
// Russian letters А..я, written as UTF-8 at out (room for twice as many
// bytes as [p, end) holds): their bytes' count goes to *written; returns
// the number of characters taken.  Stops early anywhere it likes (near the
// end, or at anything else); the caller goes on one character at a time.
size_t spread_cp866_run(const uint8_t* p, const uint8_t* end, char* out, size_t* written);

// Whole strings, for tests and the small texts of the console.
std::string cp866_to_utf8(std::string_view bytes);
// Characters code page 866 does not have, and bytes that are not UTF-8,
// become '?'.
std::string utf8_to_cp866(std::string_view utf8);

// ---------------------------------------------------------------- UTF-8
constexpr char32_t kInvalid = 0xFFFFFFFF;

// One step through UTF-8 text decided by its next two bytes: an ASCII
// character (length 1) or a two-byte character that code page 866 has
// (length 2), with its byte.  Length 0 means "not that simple": a Ctrl-Z,
// a character the code page lacks, a longer form or a broken one, to be
// taken one byte at a time with decode_utf8.
// Indexed by first_byte * 256 + second_byte.
struct Utf8Step {
  uint8_t byte;
  uint8_t length;
};
const Utf8Step* utf8_step_table();

// The longest beginning of [p, end) made of ASCII and of two-byte characters
// that code page 866 has, converted: their bytes in code page 866 go to out
// (room for as many bytes as [p, end) holds), their count to *written;
// returns the number of input bytes taken.  Stops early anywhere it likes
// (near the end, or at anything else); the caller goes on one character at
// a time.
size_t convert_simple_utf8(const uint8_t* p, const uint8_t* end, uint8_t* out, size_t* written);
// The longest beginning of [p, end) that is ASCII without Ctrl-Z and whole
// two-byte characters; sets *non_ascii when it holds any character outside
// ASCII, *cp866 when one of those is a character of code page 866, and
// adds the count of those characters to *characters when it is given.
// Stops early as it likes.
size_t skip_simple_utf8(const uint8_t* p, const uint8_t* end, bool* non_ascii, bool* cp866,
                        int64_t* characters = nullptr);

// Decodes one character from [p, end).  Returns the number of bytes it
// takes: 1..4 with cp set; 0 when the bytes so far are a valid but
// incomplete start (more input is needed); -1 with cp = kInvalid when the
// first byte cannot start a character or a byte of the sequence does not
// belong to it (then one byte is consumed).  Overlong forms, surrogates and
// values past U+10FFFF are invalid.
int decode_utf8(const uint8_t* p, const uint8_t* end, char32_t& cp);
// Writes the UTF-8 form of cp into out (room for 4); returns its length.
int encode_utf8(char32_t cp, char* out);

// ---------------------------------------------------------------- reading UTF-8
// What became of a character that could not be taken as it is.
enum class FaultKind : uint8_t {
  not_in_cp866,  // a character code page 866 does not have
  not_utf8,      // a byte that is no part of a UTF-8 character
  typography,    // Russian typography (see typography_index): not a fault
                 // in itself, the reader decides by where it stands
};
struct Fault {
  uint32_t position;    // of its "?" in the output of the same call (the
                        // no-break space stands as 866's own, 0xFF)
  FaultKind kind;
  char32_t character;   // the character (not_utf8: the byte)
  bool operator==(const Fault&) const = default;
};

// UTF-8 text turned into code page 866 as it arrives, one block after
// another, with memory that does not grow: one byte per character, and "?"
// for a character the code page lacks and for each byte that is not UTF-8,
// each of those also noted as a fault, and so is Russian typography.  A character cut by the end of a
// block is finished with the next one.  Line ends and every other ASCII
// byte, Ctrl-Z included, pass as they are.
class Utf8ToCp866 {
 public:
  // The bytes of a cut character a call may add to its output.
  static constexpr size_t kCarry = 3;
  // Converts the next `size` bytes of the text into out, which must have
  // room for size + kCarry bytes; returns the count written.
  size_t convert(const uint8_t* in, size_t size, uint8_t* out);
  // Ends the text: the bytes of a character left unfinished become faults.
  size_t finish(uint8_t* out);
  // The faults of the last convert or finish, in order.
  const Fault* faults() const { return faults_.data(); }
  size_t fault_count() const { return faults_.size(); }
  void reset();

 private:
  uint8_t pending_[4] = {};
  int pending_size_ = 0;
  std::vector<Fault> faults_;
  uint8_t* put_fault(uint8_t* out, uint8_t* base, FaultKind kind, char32_t character);
  uint8_t* put_character(uint8_t* out, uint8_t* base, char32_t cp);
};

// Any input encoding turned into code page 866 block by block, as
// Utf8ToCp866 does for UTF-8: a single-byte code page a byte at a time by
// a table, with the same faults ("?" and not_in_cp866 for a character 866
// lacks, typography noted).  Code page 866 itself passes as it is.
class TextToCp866 {
 public:
  static constexpr size_t kCarry = Utf8ToCp866::kCarry;
  void reset(Encoding e);
  Encoding encoding() const { return encoding_; }
  size_t convert(const uint8_t* in, size_t size, uint8_t* out);
  size_t finish(uint8_t* out);
  const Fault* faults() const { return encoding_ == Encoding::utf8 ? utf8_.faults() : faults_.data(); }
  size_t fault_count() const { return encoding_ == Encoding::utf8 ? utf8_.fault_count() : faults_.size(); }

 private:
  struct Step {
    uint8_t byte;       // in code page 866
    bool noted;         // a fault or typography: see character
    char32_t character;
  };
  Encoding encoding_ = Encoding::cp866;
  Utf8ToCp866 utf8_;
  std::vector<Fault> faults_;
  Step steps_[256] = {};
};

// ---------------------------------------------------------------- guessing
// How Russian words fall over the bytes: the text's runs of bytes from 128
// up (its words, as far as code page bytes go) read in each single-byte
// code page.  A run is a Russian word in a code page when it is Russian
// letters only there, in lower case or capitalised, with a vowel (or one of
// the one-letter words в, к, с), no letter three times running, no ъ, ь or
// ы first and no letter pair that Russian words practically never hold;
// 866 scores the letters of its words.  1251 and KOI8-R cut runs at their
// punctuation (quotes, dashes, №) and score the pieces that are words of
// two letters or more; the words of three letters or more whose letter
// pairs are frequent in Russian (both of them, or at least half) are strong
// ones.  A piece with anything that is no Russian letter there, or of three
// letters or more that is no word, counts its bytes against them, and a
// run longer than kLongest bytes counts kLongest + 1; words in capitals,
// single letters and pieces of nothing but bytes F0..F7 (866's Ё ё Є є Ї
// ї Ў ў) count neither way.  A Ctrl-Z ends the text.
class RussianWords {
 public:
  static constexpr int kLongest = 32;
  void feed(const uint8_t* p, const uint8_t* end);
  // Ends the text (the last word is counted).
  void finish();
  // The letters of words in cp866, cp1251 and koi8r.
  int64_t score(Encoding page) const;
  // The bytes that read as no Russian in cp1251 and koi8r.
  int64_t against(Encoding page) const;
  // 1251 or KOI8-R (the higher score, 1251 on a tie) on clear evidence
  // alone: its strong words hold at least 3 letters, it scores more than
  // twice what 866 scores and at least four times what counts against it;
  // 866 otherwise.
  Encoding best() const;

 private:
  int64_t good_[3] = {};
  int64_t bad_[3] = {};
  int64_t strong_[3] = {};  // the letters of strong words
  uint8_t word_[kLongest] = {};
  int length_ = 0;  // of the run so far (its first kLongest bytes are kept)
  bool ended_ = false;
  void end_word();
};

// The encoding of a text seen block by block, with memory that does not
// grow: UTF-8 when it begins with the byte-order mark, or when all its bytes
// form UTF-8 and at least one of the characters is a non-ASCII character of
// code page 866, or when it would but for a few bad bytes (at most one for
// every 32 characters beyond ASCII, fewer than 1000 in all): UTF-8 with
// errors.  Otherwise the words decide (RussianWords::best), from the
// word where the text stops being UTF-8 on: code page 866 unless the text
// reads as Russian words far better in 1251 or KOI8-R.  A Ctrl-Z (byte 26)
// ends the text as it ends the reading of a source.
class EncodingDetector {
 public:
  void feed(const uint8_t* data, size_t size);
  // Ends the text: an unfinished character at the end makes it not UTF-8.
  Encoding result();
  bool has_bom() const { return bom_; }
  // Nothing but ASCII (and no mark): the text reads the same either way.
  bool ascii_only() const { return !bom_ && !non_ascii_; }
  const RussianWords& words() const { return words_; }
  // The bytes that are no part of a UTF-8 character, up to the first
  // Ctrl-Z (counted up to 1000).
  int64_t bad_bytes() const { return bad_bytes_; }

 private:
  bool started_ = false;    // the first bytes have been looked at
  bool bom_ = false;
  bool valid_ = true;       // no byte so far breaks UTF-8
  bool ended_ = false;      // a Ctrl-Z was seen
  bool cp866_char_ = false; // a non-ASCII character of code page 866 was seen
  bool non_ascii_ = false;  // a byte from 128 up was seen
  bool counting_ = false;   // the words are being counted
  int64_t characters_ = 0;  // UTF-8 characters beyond ASCII
  int64_t bad_bytes_ = 0;   // bytes that are no part of a UTF-8 character
  uint8_t pending_[4] = {};
  int pending_size_ = 0;     // bytes of a character cut by the block end
  uint8_t head_[3] = {};
  int head_size_ = 0;        // the first bytes, for the byte-order mark
  // The last bytes before the block being fed: the beginning of the word
  // where UTF-8 breaks may lie in them.
  uint8_t tail_[RussianWords::kLongest + 1] = {};
  int tail_size_ = 0;
  RussianWords words_;
  // Where in [begin, end) UTF-8 broke (nullptr: it did not).
  const uint8_t* scan(const uint8_t* p, const uint8_t* end);
  void start_counting(const uint8_t* begin, const uint8_t* at, const uint8_t* end);
  void keep_tail(const uint8_t* begin, const uint8_t* end);
  void add_bad_bytes(int n);
};

struct DetectedEncoding {
  Encoding encoding = Encoding::cp866;
  bool bom = false;        // the file begins with the byte-order mark
  bool ascii_only = false; // nothing but ASCII: either encoding reads it alike
  bool readable = false;   // false when the file could not be read
};
// Reads the whole file once, in blocks.
DetectedEncoding detect_file_encoding(const char* path);

// ---------------------------------------------------------------- console
// UTF-8 when the character set of the user's locale (LC_ALL, LC_CTYPE,
// LANG) is UTF-8, code page 866 otherwise.  The C library's own locale is
// left as the C locale.
Encoding console_encoding_from_locale();

}  // namespace encoding
