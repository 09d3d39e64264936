#include "html/document.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "encoding/encoding.h"
#include "html/memory.h"

namespace html {
namespace {

// Appends an ASCII byte as the page may hold it.
inline void append_ascii(std::string& out, std::string_view bytes, size_t i) {
  const char c = bytes[i];
  if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
    out += c;
  } else if (c == '\n' || c == '\t') {
    out += c;
  } else if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
    // a line end written as CR LF
  } else {
    out += ' ';
  }
}

}  // namespace

std::string document_text(std::string_view bytes) {
  encoding::EncodingDetector detector;
  detector.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  const encoding::Encoding e = detector.result();
  std::string out;
  size_t i = 0;
  if (e == encoding::Encoding::utf8) {
    out.reserve(bytes.size() + 64);
    if (detector.has_bom() && bytes.size() >= 3) i = 3;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    while (i < bytes.size()) {
      if (data[i] < 0x80) {
        append_ascii(out, bytes, i);
        ++i;
        continue;
      }
      char32_t cp;
      int n = encoding::decode_utf8(data + i, data + bytes.size(), cp);
      if (n <= 0) {
        out += "\uFFFD";
        ++i;
      } else {
        out.append(bytes.substr(i, n));
        i += n;
      }
    }
    return out;
  }
  // code page 866: the UTF-8 form of every byte from a table, the size
  // counted first, the text written into one allocation
  // Each byte's form as four bytes stored at once, and its length; control
  // characters become blanks.
  uint32_t packed[256];
  uint8_t length[256];
  for (int b = 0; b < 256; ++b) {
    const encoding::Utf8Form& f = encoding::cp866_utf8_form(static_cast<uint8_t>(b));
    char four[4] = {f.bytes[0], f.length > 1 ? f.bytes[1] : '\0', f.length > 2 ? f.bytes[2] : '\0', '\0'};
    length[b] = f.length;
    if (b < 0x80) {
      four[0] = (b >= 0x20 && b != 0x7F) || b == '\n' || b == '\t' ? static_cast<char>(b) : ' ';
      length[b] = 1;
    }
    std::memcpy(&packed[b], four, 4);
  }
  size_t size = 0;
  for (char c : bytes) size += length[static_cast<uint8_t>(c)];
  reserve_mapped(out, size + 4);
  out.resize(size + 4);  // four bytes are stored for each character
  char* o = out.data();
  for (; i < bytes.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(bytes[i]);
    if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;  // CR LF
    std::memcpy(o, &packed[b], 4);
    o += length[b];
  }
  out.resize(o - out.data());
  return out;
}

bool read_file(const std::string& path, std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bytes.clear();
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) reserve_mapped(bytes, static_cast<size_t>(st.st_size));
  char block[1 << 16];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes.append(block, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace html
