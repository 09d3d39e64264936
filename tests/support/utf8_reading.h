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
  std::vector<std::pair<size_t, encoding::FaultKind>> faults;
  bool operator==(const Utf8Reading&) const = default;
};

inline Utf8Reading read_in_pieces(const uint8_t* p, const uint8_t* end, size_t piece) {
  Utf8Reading r;
  encoding::Utf8ToCp866 reader;
  std::vector<uint8_t> out(piece + encoding::Utf8ToCp866::kCarry);
  auto take = [&](size_t n) {
    for (size_t k = 0; k < reader.fault_count(); ++k)
      r.faults.push_back({r.text.size() + reader.faults()[k].position, reader.faults()[k].kind});
    r.text.append(reinterpret_cast<const char*>(out.data()), n);
  };
  for (; p < end; p += piece) {
    const size_t size = static_cast<size_t>(end - p) < piece ? static_cast<size_t>(end - p) : piece;
    take(reader.convert(p, size, out.data()));
  }
  take(reader.finish(out.data()));
  return r;
}
