// libFuzzer target for the reading of UTF-8, 1251 and KOI8-R and the
// writing of code page 866 as UTF-8: any bytes, cut into pieces of any size
// and taken by every way of the runs the processor has, must read exactly
// as a plain reading one character at a time does, with the same faults;
// any 866 text must be written as its characters' UTF-8; the same bytes
// read as 1251 or KOI8-R must give each byte's character in 866 (or "?"
// and a fault) however they are cut, and every byte of those code pages
// must come back from its character; and the encoding's guess, the words'
// scores included, must not depend on how the text is cut.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "encoding/encoding.h"
#include "support/utf8_reading.h"

namespace {

using encoding::Encoding;
using encoding::Simd;

using Reading = Utf8Reading;

// A single-byte code page read a byte at a time.
Reading read_page_plainly(Encoding page, const uint8_t* p, const uint8_t* end) {
  Reading r;
  for (; p < end; ++p) {
    const char32_t c = encoding::single_byte_to_unicode(page, *p);
    if (encoding::unicode_to_single_byte(page, c) != *p) std::abort();
    const int b = encoding::unicode_to_cp866(c);
    const auto at = static_cast<uint32_t>(r.text.size());
    if (encoding::typography_index(c) >= 0) r.faults.push_back({at, encoding::FaultKind::typography, c});
    else if (b < 0) r.faults.push_back({at, encoding::FaultKind::not_in_cp866, c});
    r.text += b < 0 ? '?' : static_cast<char>(b);
  }
  return r;
}

// The same through TextToCp866, in pieces.
Reading read_page_in_pieces(Encoding page, const uint8_t* p, const uint8_t* end, size_t piece) {
  Reading r;
  encoding::TextToCp866 reader;
  reader.reset(page);
  std::vector<uint8_t> out(piece + encoding::TextToCp866::kCarry);
  for (; p < end; p += piece) {
    const size_t size = static_cast<size_t>(end - p) < piece ? static_cast<size_t>(end - p) : piece;
    const size_t n = reader.convert(p, size, out.data());
    for (size_t k = 0; k < reader.fault_count(); ++k) {
      encoding::Fault f = reader.faults()[k];
      f.position += static_cast<uint32_t>(r.text.size());
      r.faults.push_back(f);
    }
    r.text.append(reinterpret_cast<const char*>(out.data()), n);
  }
  if (reader.finish(out.data()) != 0) std::abort();
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte chooses the pieces; the rest is the text.
  const size_t piece = 1 + data[0] % 97 * (data[0] >= 128 ? 67 : 1);
  const uint8_t* text = data + 1;
  const uint8_t* end = data + size;
  const Reading expected = read_utf8_plainly(text, end);
  for (Simd level : {Simd::sse2, Simd::ssse3, Simd::avx512}) {
    if (encoding::limit_simd(level) != level) continue;
    if (!(read_in_pieces(text, end, piece) == expected)) std::abort();
    // The same bytes as code page 866 text, written as UTF-8.
    std::string written(2 * static_cast<size_t>(end - text), '\0');
    size_t n = 0;
    const size_t taken = encoding::spread_cp866_run(text, end, written.data(), &n);
    if (written.substr(0, n) != encoding::cp866_to_utf8(std::string(reinterpret_cast<const char*>(text), taken)))
      std::abort();
    // The guess, whole and in pieces.
    encoding::EncodingDetector whole, cut;
    whole.feed(text, static_cast<size_t>(end - text));
    for (const uint8_t* p = text; p < end; p += piece)
      cut.feed(p, static_cast<size_t>(end - p) < piece ? static_cast<size_t>(end - p) : piece);
    if (whole.result() != cut.result() || whole.ascii_only() != cut.ascii_only()) std::abort();
    for (Encoding page : {Encoding::cp866, Encoding::cp1251, Encoding::koi8r})
      if (whole.words().score(page) != cut.words().score(page) ||
          whole.words().against(page) != cut.words().against(page))
        std::abort();
    // The bad bytes it counts are those the reading names, up to a Ctrl-Z
    // (after the byte-order mark it looks no further).
    if (whole.bad_bytes() != cut.bad_bytes()) std::abort();
    int64_t not_utf8 = 0;
    for (const auto& fault : read_utf8_plainly(text, std::find(text, end, uint8_t{26})).faults)
      not_utf8 += fault.kind == encoding::FaultKind::not_utf8;
    if (!whole.has_bom() && whole.bad_bytes() != std::min<int64_t>(not_utf8, 1000)) std::abort();
  }
  encoding::limit_simd(Simd::avx512);
  // The bytes as 1251 and as KOI8-R.
  for (Encoding page : {Encoding::cp1251, Encoding::koi8r})
    if (!(read_page_in_pieces(page, text, end, piece) == read_page_plainly(page, text, end))) std::abort();
  return 0;
}
