// Reading UTF-8 through encoding::Utf8ToCp866 in pieces of a given size,
// with the faults placed in the whole text read: for the encoding tests and
// the encoding layer's fuzz target, which compare it with a plain reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "encoding/encoding.h"

struct Utf8Reading {
  std::string text;  // code page 866
  std::vector<encoding::Fault> faults;  // positions in the whole text
  bool operator==(const Utf8Reading&) const = default;
};

// The plain reading one character at a time: a character code page 866
// lacks and a byte that is not UTF-8 stand as "?", typography as "?" but
// for the no-break space (866's 0xFF), each noted.
inline Utf8Reading read_utf8_plainly(const uint8_t* p, const uint8_t* end) {
  Utf8Reading r;
  while (p < end) {
    char32_t cp;
    const int n = encoding::decode_utf8(p, end, cp);
    const auto at = static_cast<uint32_t>(r.text.size());
    if (n <= 0) {
      r.faults.push_back({at, encoding::FaultKind::not_utf8, *p});
      r.text += '?';
      ++p;
      continue;
    }
    p += n;
    const int b = encoding::unicode_to_cp866(cp);
    if (encoding::typography_index(cp) >= 0) r.faults.push_back({at, encoding::FaultKind::typography, cp});
    else if (b < 0) r.faults.push_back({at, encoding::FaultKind::not_in_cp866, cp});
    r.text += b < 0 ? '?' : static_cast<char>(b);
  }
  return r;
}

inline Utf8Reading read_in_pieces(const uint8_t* p, const uint8_t* end, size_t piece) {
  Utf8Reading r;
  encoding::Utf8ToCp866 reader;
  std::vector<uint8_t> out(piece + encoding::Utf8ToCp866::kCarry);
  auto take = [&](size_t n) {
    for (size_t k = 0; k < reader.fault_count(); ++k) {
      encoding::Fault f = reader.faults()[k];
      f.position += static_cast<uint32_t>(r.text.size());
      r.faults.push_back(f);
    }
    r.text.append(reinterpret_cast<const char*>(out.data()), n);
  };
  for (; p < end; p += piece) {
    const size_t size = static_cast<size_t>(end - p) < piece ? static_cast<size_t>(end - p) : piece;
    take(reader.convert(p, size, out.data()));
  }
  take(reader.finish(out.data()));
  return r;
}
