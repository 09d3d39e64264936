#include "html/document.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "encoding/encoding.h"
#include "html/memory.h"

namespace html {
namespace {

// Bytes that stand for themselves on the page.
inline bool is_plain(unsigned char c) { return (c >= 0x20 && c != 0x7F) || c == '\n' || c == '\t'; }

// Turns the bytes of a document into text a block at a time.  A block's
// last few bytes may begin a character or a line end that the next block
// finishes: they are left for it.
class TextConverter {
 public:
  TextConverter(encoding::Encoding encoding, Text& out)
      : utf8_(encoding == encoding::Encoding::utf8), cp866_(encoding == encoding::Encoding::cp866), out_(out) {
    if (utf8_) return;
    // the UTF-8 form of every byte of the code page as four bytes stored at
    // once, and its length; control characters become blanks
    for (int b = 0; b < 256; ++b) {
      encoding::Utf8Form f = encoding::cp866_utf8_form(static_cast<uint8_t>(b));
      if (!cp866_) {
        char bytes[4];
        const char32_t c = encoding::single_byte_to_unicode(encoding, static_cast<uint8_t>(b));
        f.length = static_cast<uint8_t>(encoding::encode_utf8(c, bytes));
        for (int k = 0; k < f.length; ++k) f.bytes[k] = bytes[k];
      }
      char four[4] = {f.bytes[0], f.length > 1 ? f.bytes[1] : '\0', f.length > 2 ? f.bytes[2] : '\0', '\0'};
      length_[b] = f.length;
      if (b < 0x80) {
        four[0] = is_plain(static_cast<unsigned char>(b)) ? static_cast<char>(b) : ' ';
        length_[b] = 1;
      }
      std::memcpy(&packed_[b], four, 4);
    }
  }

  // Converts what it can of bytes (all of them when last); returns how many.
  size_t convert(std::string_view bytes, bool last) {
    const size_t limit = last ? bytes.size() : bytes.size() < 4 ? 0 : bytes.size() - 4;
    return utf8_ ? convert_utf8(bytes, limit) : convert_single_byte(bytes, limit);
  }

 private:
  static constexpr size_t kStage = 1 << 14;
  // the text's room is mapped ahead of it this much at a time
  static constexpr size_t kMapStep = 1 << 18;
  bool utf8_;
  bool cp866_;  // else 1251 or KOI8-R: a byte at a time by the table
  Text& out_;
  size_t mapped_ = 0;  // the text's room is mapped up to here
  uint32_t packed_[256];
  uint8_t length_[256];
  char stage_[4 * kStage + 4];

  // A control character: a blank, or nothing for the CR of a CR LF.
  void control(std::string_view bytes, size_t i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') return;
    out_ += ' ';
  }

  size_t convert_utf8(std::string_view bytes, size_t limit) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t i = 0;
    while (i < limit) {
      size_t j = i;
      while (j < limit && is_plain(data[j]) && data[j] < 0x80) ++j;
      out_.append(bytes, i, j - i);
      i = j;
      if (i >= limit) break;
      if (data[i] < 0x80) {
        control(bytes, i);
        ++i;
        continue;
      }
      char32_t cp;
      int n = encoding::decode_utf8(data + i, data + bytes.size(), cp);
      if (n <= 0) {
        out_ += "\uFFFD";
        ++i;
      } else {
        out_.append(bytes, i, n);
        i += n;
      }
    }
    return i;
  }

  // A stage at a time, appended to the text.
  size_t convert_single_byte(std::string_view bytes, size_t limit) {
    size_t i = 0;
    while (i < limit) {
      const size_t end = limit - i > kStage ? i + kStage : limit;
      char* o = stage_;
      if (cp866_ && std::memchr(bytes.data() + i, '\r', end - i) == nullptr) {  // the usual case
        // Runs of printable characters and Russian letters many at a time,
        // then what ends a run (a line end, a box-drawing character) by
        // the table.
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        while (i < end) {
          size_t written = 0;
          i += encoding::spread_cp866_run(data + i, data + end, o, &written);
          o += written;
          for (const size_t stop = end - i > 4 ? i + 4 : end; i < stop; ++i) {
            std::memcpy(o, &packed_[data[i]], 4);
            o += length_[data[i]];
          }
        }
      } else {
        for (; i < end; ++i) {
          const uint8_t b = static_cast<uint8_t>(bytes[i]);
          if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;  // CR LF
          std::memcpy(o, &packed_[b], 4);
          o += length_[b];
        }
      }
      const size_t n = o - stage_;
      if (out_.size() + n > mapped_) {  // n is far less than a step
        map_ahead(out_, kMapStep);
        mapped_ = out_.size() + kMapStep;
      }
      out_.append(stage_, n);
    }
    return i;
  }
};

// Reserves the room for the text of `size` bytes.
void reserve_text(Text& text, encoding::Encoding e, size_t size) {
  if (e == encoding::Encoding::utf8) {
    reserve_mapped(text, size + 64);  // mostly the bytes as they are
  } else {
    // a byte becomes at most three; room reserved but never written is
    // never mapped (the converter maps it as it writes)
    text.reserve(3 * size);
  }
}

}  // namespace

Text document_text(std::string_view bytes) {
  encoding::EncodingDetector detector;
  detector.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  const encoding::Encoding e = detector.result();
  if (e == encoding::Encoding::utf8 && detector.has_bom() && bytes.size() >= 3) bytes.remove_prefix(3);
  Text text;
  auto converter = std::make_unique<TextConverter>(e, text);
  reserve_text(text, e, bytes.size());
  converter->convert(bytes, true);
  return text;
}

// The file is read a block at a time into one buffer, twice: for the guess
// of its encoding, then for its text.  Memory the program has not touched
// yet costs more to fill than a block read again from the system's cache.
bool read_document(const std::string& path, Text& text) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  text.clear();
  constexpr size_t kBlock = 1 << 16;
  auto block = std::make_unique_for_overwrite<char[]>(kBlock);
  if (std::fseek(f, 0, SEEK_SET) != 0) {  // a pipe: read once, then convert
    std::string bytes;
    size_t n;
    while ((n = std::fread(block.get(), 1, kBlock, f)) > 0) bytes.append(block.get(), n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    text = document_text(bytes);
    return ok;
  }
  // first its encoding
  encoding::EncodingDetector detector;
  size_t size = 0;
  size_t n;
  while ((n = std::fread(block.get(), 1, kBlock, f)) > 0) {
    detector.feed(reinterpret_cast<const uint8_t*>(block.get()), n);
    size += n;
  }
  bool ok = !std::ferror(f) && std::fseek(f, 0, SEEK_SET) == 0;
  const encoding::Encoding e = detector.result();
  auto converter = std::make_unique<TextConverter>(e, text);
  reserve_text(text, e, size);
  // then the text
  size_t kept = 0;  // bytes at the start of the block left from the last one
  bool first = true;
  while (ok) {
    n = std::fread(block.get() + kept, 1, kBlock - kept, f);
    if (std::ferror(f)) ok = false;
    const bool last = n == 0;
    std::string_view bytes(block.get(), kept + n);
    if (first && e == encoding::Encoding::utf8 && detector.has_bom() && bytes.size() >= 3) bytes.remove_prefix(3);
    first = false;
    const size_t used = converter->convert(bytes, last);
    if (last) break;
    kept = bytes.size() - used;
    std::memmove(block.get(), bytes.data() + used, kept);
  }
  std::fclose(f);
  return ok;
}

}  // namespace html
