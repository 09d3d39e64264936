// The encoding layer: code page 866 and UTF-8, the guess of a file's
// encoding, and the console's encoding from the locale.  The program works
// in code page 866 inside; these helpers convert at its boundaries (reading
// a file, writing the console, writing a document) and nowhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace encoding {

enum class Encoding { cp866, utf8 };

// Parses an option value: "866", "cp866", "ibm866", "utf-8", "utf8" in any
// case.  False when the text names neither.
bool parse_encoding_name(std::string_view text, Encoding& out);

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
// ASCII, *cp866 when one of those is a character of code page 866.  Stops
// early as it likes.
size_t skip_simple_utf8(const uint8_t* p, const uint8_t* end, bool* non_ascii, bool* cp866);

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
};
struct Fault {
  uint32_t position;  // of its "?" in the output of the same call
  FaultKind kind;
};

// UTF-8 text turned into code page 866 as it arrives, one block after
// another, with memory that does not grow: one byte per character, and "?"
// for a character the code page lacks and for each byte that is not UTF-8,
// each of those also noted as a fault.  A character cut by the end of a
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
  uint8_t* put_fault(uint8_t* out, uint8_t* base, FaultKind kind);
  uint8_t* put_character(uint8_t* out, uint8_t* base, char32_t cp);
};

// ---------------------------------------------------------------- guessing
// The encoding of a text seen block by block, with memory that does not
// grow: UTF-8 when it begins with the byte-order mark, or when all its bytes
// form UTF-8 and at least one of the characters is a non-ASCII character of
// code page 866; code page 866 otherwise.  A Ctrl-Z (byte 26) ends the text
// as it ends the reading of a source.
class EncodingDetector {
 public:
  void feed(const uint8_t* data, size_t size);
  // Ends the text: an unfinished character at the end makes it not UTF-8.
  Encoding result();
  bool has_bom() const { return bom_; }
  // Nothing but ASCII (and no mark): the text reads the same either way.
  bool ascii_only() const { return !bom_ && !non_ascii_; }

 private:
  bool started_ = false;    // the first bytes have been looked at
  bool bom_ = false;
  bool valid_ = true;       // no byte so far breaks UTF-8
  bool ended_ = false;      // a Ctrl-Z was seen
  bool cp866_char_ = false; // a non-ASCII character of code page 866 was seen
  bool non_ascii_ = false;  // a byte from 128 up was seen
  uint8_t pending_[4] = {};
  int pending_size_ = 0;     // bytes of a character cut by the block end
  uint8_t head_[3] = {};
  int head_size_ = 0;        // the first bytes, for the byte-order mark
  void scan(const uint8_t* p, const uint8_t* end);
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
