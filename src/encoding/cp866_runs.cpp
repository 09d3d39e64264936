// Long runs of code page 866 text written as UTF-8 many characters at a
// time: printable ASCII stays as it is, and each Russian letter becomes its
// two bytes, with byte shuffles on the processors that have them (SSSE3:
// sixteen characters, AVX-512: thirty-two).  Whatever else comes ends the
// run, for the caller's table.
#include "encoding/encoding.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace encoding {

#if defined(__SSE2__)
namespace {

struct SpreadTable {
  // For each byte value m: how eight characters interleaved with their
  // second bytes (first0 second0 first1 second1 ...) are closed up when
  // the characters with a bit set in m have two bytes and the others one;
  // the rest of the pattern is 0x80, which a shuffle makes a zero.
  uint8_t pattern[256][16];
  uint8_t length[256];
  SpreadTable() {
    for (int m = 0; m < 256; ++m) {
      int n = 0;
      for (int i = 0; i < 8; ++i) {
        pattern[m][n++] = static_cast<uint8_t>(2 * i);
        if ((m >> i) & 1) pattern[m][n++] = static_cast<uint8_t>(2 * i + 1);
      }
      length[m] = static_cast<uint8_t>(n);
      for (; n < 16; ++n) pattern[m][n] = 0x80;
    }
  }
};
const SpreadTable kSpread;

inline __m128i bytes(int b) { return _mm_set1_epi8(static_cast<char>(b)); }
// The bytes x with from <= x <= from + span, as unsigned numbers.
inline __m128i in_range(__m128i v, int from, int span) {
  const __m128i d = _mm_sub_epi8(v, bytes(from));
  return _mm_cmpeq_epi8(_mm_min_epu8(d, bytes(span)), d);
}

__attribute__((target("ssse3"))) size_t spread_with_shuffles(const uint8_t* p, const uint8_t* end, char* out,
                                                               size_t* written) {
  const uint8_t* const begin = p;
  char* o = out;
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i printable = in_range(v, 0x20, 0x5E);
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (high == 0) {
      if (_mm_movemask_epi8(printable) != 0xFFFF) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
      o += 16;
      p += 16;
      continue;
    }
    // А..п are 0x80..0xAF, D0 90..D0 BF; р..я are 0xE0..0xEF, D1 80..D1 8F.
    const __m128i first_half = in_range(v, 0x80, 0x2F);
    const __m128i second_half = in_range(v, 0xE0, 0x0F);
    if (_mm_movemask_epi8(_mm_or_si128(printable, _mm_or_si128(first_half, second_half))) != 0xFFFF) break;
    const __m128i lead = _mm_or_si128(_mm_and_si128(first_half, bytes(0xD0)), _mm_and_si128(second_half, bytes(0xD1)));
    const __m128i first = _mm_or_si128(_mm_and_si128(printable, v), lead);
    const __m128i second = _mm_or_si128(_mm_and_si128(first_half, _mm_add_epi8(v, bytes(0x10))),
                                        _mm_and_si128(second_half, _mm_sub_epi8(v, bytes(0x60))));
    const unsigned low = high & 0xFF, top = high >> 8;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                     _mm_shuffle_epi8(_mm_unpacklo_epi8(first, second),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSpread.pattern[low]))));
    o += kSpread.length[low];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                     _mm_shuffle_epi8(_mm_unpackhi_epi8(first, second),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSpread.pattern[top]))));
    o += kSpread.length[top];
    p += 16;
  }
  *written = static_cast<size_t>(o - out);
  return static_cast<size_t>(p - begin);
}

// The loop of spread_with_shuffles thirty-two characters at a time: the
// first and second bytes of the characters interleaved by one permutation,
// and the second bytes of ASCII characters squeezed out by one compress.
__attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi2,ssse3"), flatten)) size_t spread_wide(
    const uint8_t* p, const uint8_t* end, char* out, size_t* written) {
  const uint8_t* const begin = p;
  char* o = out;
  // first0 second0 first1 second1 ...: byte i of `first` and of `second`.
  alignas(64) static constexpr uint8_t kInterleave[64] = {
      0,  64, 1,  65, 2,  66, 3,  67, 4,  68, 5,  69, 6,  70, 7,  71, 8,  72, 9,  73, 10, 74,
      11, 75, 12, 76, 13, 77, 14, 78, 15, 79, 16, 80, 17, 81, 18, 82, 19, 83, 20, 84, 21, 85,
      22, 86, 23, 87, 24, 88, 25, 89, 26, 90, 27, 91, 28, 92, 29, 93, 30, 94, 31, 95};
  const __m512i interleave = _mm512_load_si512(kInterleave);
  // Thirty-two characters at a time, and the last few with masks: bytes
  // past the end are neither read nor written.
  while (p < end) {
    int n = end - p >= 32 ? 32 : static_cast<int>(end - p);
    uint64_t chars = n == 32 ? 0xFFFFFFFFull : (1ull << n) - 1;
    const __m512i v = _mm512_maskz_loadu_epi8(chars, p);
    const uint64_t printable = _mm512_cmple_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8(0x20)), _mm512_set1_epi8(0x5E));
    const uint64_t first_half = _mm512_cmple_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8(char(0x80))),
                                                       _mm512_set1_epi8(0x2F));
    const uint64_t second_half = _mm512_cmple_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8(char(0xE0))),
                                                        _mm512_set1_epi8(0x0F));
    // Up to anything else, which ends the run.
    const uint64_t other = chars & ~(printable | first_half | second_half);
    if (other != 0) {
      n = __builtin_ctzll(other);
      if (n == 0) break;
      chars = (1ull << n) - 1;
    }
    const uint64_t two = (first_half | second_half) & chars;
    // А..п: D0 and the byte + 0x10; р..я: D1 and the byte - 0x60.
    const __m512i first = _mm512_mask_mov_epi8(_mm512_mask_mov_epi8(v, first_half, _mm512_set1_epi8(char(0xD0))),
                                               second_half, _mm512_set1_epi8(char(0xD1)));
    const __m512i second = _mm512_mask_sub_epi8(_mm512_add_epi8(v, _mm512_set1_epi8(0x10)), second_half, v,
                                                _mm512_set1_epi8(0x60));
    const __m512i pairs = _mm512_permutex2var_epi8(first, interleave, second);
    const uint64_t keep = (0x5555555555555555ull | _pdep_u64(two, 0xAAAAAAAAAAAAAAAAull)) & _pdep_u64(chars, 0x5555555555555555ull) * 3;
    const int length = n + static_cast<int>(_mm_popcnt_u64(two));
    const uint64_t bytes = length == 64 ? ~0ull : (1ull << length) - 1;
    _mm512_mask_storeu_epi8(o, bytes, _mm512_maskz_compress_epi8(keep, pairs));
    o += length;
    p += n;
    if (other != 0) break;
  }
  *written = static_cast<size_t>(o - out);
  return static_cast<size_t>(p - begin);
}

}  // namespace

size_t spread_cp866_run(const uint8_t* p, const uint8_t* end, char* out, size_t* written) {
  switch (simd_level()) {
    case Simd::avx512: return spread_wide(p, end, out, written);
    case Simd::ssse3: return spread_with_shuffles(p, end, out, written);
    case Simd::sse2: break;
  }
  *written = 0;
  return 0;
}

#else  // without SSE2 the caller's table does all the work

size_t spread_cp866_run(const uint8_t*, const uint8_t*, char*, size_t* written) {
  *written = 0;
  return 0;
}

#endif

}  // namespace encoding
