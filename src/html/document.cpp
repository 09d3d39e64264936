#include "html/document.h"

#include <cstdio>

#include "encoding/encoding.h"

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
  out.reserve(bytes.size() + bytes.size() / 2);
  size_t i = 0;
  if (e == encoding::Encoding::utf8) {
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
  } else {
    for (; i < bytes.size(); ++i) {
      const uint8_t b = static_cast<uint8_t>(bytes[i]);
      if (b < 0x80) {
        append_ascii(out, bytes, i);
      } else {
        const encoding::Utf8Form& f = encoding::cp866_utf8_form(b);
        out.append(f.bytes, f.length);
      }
    }
  }
  return out;
}

bool read_file(const std::string& path, std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bytes.clear();
  char block[1 << 16];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes.append(block, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace html
