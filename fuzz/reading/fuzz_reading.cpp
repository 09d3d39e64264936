// libFuzzer target for the reading of UTF-8 and the writing of code page
// 866 as UTF-8: any bytes, cut into pieces of any size and taken by every
// way of the runs the processor has, must read exactly as a plain reading
// one character at a time does, with the same faults; any 866 text must be
// written as its characters' UTF-8; and the encoding's guess must not
// depend on how the text is cut.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "encoding/encoding.h"
#include "support/utf8_reading.h"

namespace {

using encoding::Simd;

using Reading = Utf8Reading;

Reading read_plainly(const uint8_t* p, const uint8_t* end) {
  Reading r;
  while (p < end) {
    char32_t cp;
    const int n = encoding::decode_utf8(p, end, cp);
    const int b = n > 0 ? encoding::unicode_to_cp866(cp) : -1;
    if (b < 0)
      r.faults.push_back({r.text.size(), n > 0 ? encoding::FaultKind::not_in_cp866 : encoding::FaultKind::not_utf8});
    r.text += b < 0 ? '?' : static_cast<char>(b);
    p += n > 0 ? n : 1;
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte chooses the pieces; the rest is the text.
  const size_t piece = 1 + data[0] % 97 * (data[0] >= 128 ? 67 : 1);
  const uint8_t* text = data + 1;
  const uint8_t* end = data + size;
  const Reading expected = read_plainly(text, end);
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
  }
  encoding::limit_simd(Simd::avx512);
  return 0;
}
