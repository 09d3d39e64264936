// Long runs of the UTF-8 that Russian text is made of (ASCII and two-byte
// characters), sixteen bytes at a time: the bytes' kinds are found for the
// whole block at once, and only the characters are then visited.  Whatever
// else comes (longer forms, broken bytes, a character code page 866 lacks)
// ends the run, and the callers take it one character at a time.
#include "encoding/encoding.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace encoding {

#if defined(__SSE2__)
namespace {

inline __m128i load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i bytes(int b) { return _mm_set1_epi8(static_cast<char>(b)); }
inline unsigned mask_of(__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }
// The bytes x for which (x & and_mask) == value, one bit each.
inline __m128i matches(__m128i v, int and_mask, int value) {
  return _mm_cmpeq_epi8(_mm_and_si128(v, bytes(and_mask)), bytes(value));
}

// Whole ASCII and two-byte characters among the sixteen bytes v, with
// first bytes `lead`: the bytes from 128 up are exactly the first bytes
// and the continuation bytes right after them.  The count of bytes they
// take: 16, or 15 when the last byte begins a character that goes on past
// the block; 0 when something else is among them.
inline int two_byte_length(unsigned high, unsigned lead, unsigned cont) {
  const unsigned follow = (lead << 1) & 0xFFFF;
  if (cont != follow || (high & ~(lead | cont)) != 0) return 0;
  return (lead & 0x8000) != 0 ? 15 : 16;
}

struct CompactTable {
  // For each byte value, the positions of its set bits (in the block's low
  // half, and in its high half), then 0x80, which a shuffle makes a zero.
  uint8_t low[256][8];
  uint8_t high[256][8];
  uint8_t count[256];  // and how many there are
  CompactTable() {
    for (int m = 0; m < 256; ++m) {
      int n = 0;
      for (int b = 0; b < 8; ++b) {
        if (((m >> b) & 1) == 0) continue;
        low[m][n] = static_cast<uint8_t>(b);
        high[m][n] = static_cast<uint8_t>(b + 8);
        ++n;
      }
      count[m] = static_cast<uint8_t>(n);
      for (; n < 8; ++n) low[m][n] = high[m][n] = 0x80;
    }
  }
};
const CompactTable kCompact;

// Sixteen bytes of ASCII and the Russian letters А..я (D0 90..D0 BF and
// D1 80..D1 8F), converted with byte shuffles: the processors that have
// them (SSSE3) do a block in a few dozen instructions.  Returns the bytes
// taken (16, or 15 when the last byte begins a letter) with the characters
// written at out (room for 16) counted in *count; 0 when the block holds
// anything else, for the slower way.
__attribute__((target("ssse3"))) inline int convert_russian_block(const uint8_t* p, uint8_t* out,
                                                                                 int* count) {
  const __m128i v = load16(p);
  const __m128i lead_bytes = matches(v, 0xFE, 0xD0);
  const unsigned lead = mask_of(lead_bytes);
  const unsigned follow = (lead << 1) & 0xFFFF;
  // Beyond the first bytes, only the bytes after them are from 128 up.
  if ((mask_of(v) & ~lead) != follow) return 0;
  // The letter after D0 is 0x90..0xBF, after D1 0x80..0x8F: in code page
  // 866 they are 0x80..0xAF and 0xE0..0xEF.
  const __m128i after_d1 = _mm_cmpeq_epi8(_mm_slli_si128(v, 1), bytes(0xD1));
  const __m128i offset = _mm_sub_epi8(v, _mm_sub_epi8(bytes(0x90), _mm_and_si128(after_d1, bytes(0x10))));
  const __m128i last = _mm_sub_epi8(bytes(0x2F), _mm_and_si128(after_d1, bytes(0x20)));
  const unsigned letters = mask_of(_mm_cmpeq_epi8(_mm_min_epu8(offset, last), offset));
  if ((follow & ~letters) != 0) return 0;
  const __m128i mapped = _mm_add_epi8(offset, _mm_or_si128(bytes(0x80), _mm_and_si128(after_d1, bytes(0x60))));
  const __m128i follow_bytes = _mm_slli_si128(lead_bytes, 1);
  const __m128i chars = _mm_or_si128(_mm_and_si128(follow_bytes, mapped), _mm_andnot_si128(follow_bytes, v));
  // Keep every byte but the first bytes, in order.
  const unsigned keep = ~lead & 0xFFFF;
  const unsigned low = keep & 0xFF, high = keep >> 8;
  const int low_count = kCompact.count[low];
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                   _mm_shuffle_epi8(chars, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kCompact.low[low]))));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + low_count),
                   _mm_shuffle_epi8(chars, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kCompact.high[high]))));
  *count = low_count + kCompact.count[high];
  return (lead & 0x8000) != 0 ? 15 : 16;
}

// The loop of convert_simple_utf8, made twice: with byte shuffles for the
// processors that have them, and without.
template <bool kShuffles>
inline size_t convert_blocks(const uint8_t* p, const uint8_t* end, uint8_t* out, size_t* written) {
  static const Utf8Step* const steps = utf8_step_table();
  const uint8_t* const begin = p;
  size_t k = 0;  // never more than the bytes taken, so a block's store fits
  while (end - p >= 17) {
    const __m128i v = load16(p);
    const unsigned high = mask_of(v);
    if (high == 0) {  // sixteen ASCII characters, as they are
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), v);
      k += 16;
      p += 16;
      continue;
    }
    if constexpr (kShuffles) {
      int count = 0;
      const int n = convert_russian_block(p, out + k, &count);
      if (n != 0) {
        k += static_cast<size_t>(count);
        p += n;
        continue;
      }
    }
    // Other two-byte characters: each looked up in the table.
    const unsigned lead = mask_of(matches(v, 0xE0, 0xC0));
    const int n = two_byte_length(high, lead, mask_of(matches(v, 0xC0, 0x80)));
    if (n == 0) break;
    unsigned starts = ~(lead << 1) & ((1u << n) - 1);
    const size_t block_start = k;
    unsigned missing = 0;
    while (starts != 0) {
      const int i = __builtin_ctz(starts);
      starts &= starts - 1;
      const Utf8Step step = steps[p[i] * 256 + p[i + 1]];
      out[k++] = step.byte;
      missing |= step.length == 0;
    }
    if (missing != 0) {  // a character code page 866 lacks, or a Ctrl-Z
      k = block_start;
      break;
    }
    p += n;
  }
  *written = k;
  return static_cast<size_t>(p - begin);
}

// Everything it calls is made part of it, so that the block work runs with
// the shuffles inline.
__attribute__((target("ssse3"), flatten)) size_t convert_with_shuffles(const uint8_t* p, const uint8_t* end,
                                                                        uint8_t* out, size_t* written) {
  return convert_blocks<true>(p, end, out, written);
}

#define RIVIZI_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi2,ssse3")))

// Sixty-four bytes of ASCII and the Russian letters (А..я, Ё and ё)
// converted at once, as convert_russian_block does sixteen; 0 when the
// block holds anything else.
RIVIZI_AVX512 __attribute__((always_inline)) inline int convert_russian_wide(const uint8_t* p, uint8_t* out, int* count) {
  const __m512i v = _mm512_loadu_si512(p);
  const uint64_t high = _mm512_movepi8_mask(v);
  const uint64_t lead = _mm512_cmpeq_epi8_mask(_mm512_and_si512(v, _mm512_set1_epi8(char(0xFE))),
                                               _mm512_set1_epi8(char(0xD0)));
  const uint64_t follow = lead << 1;
  if ((high & ~lead) != follow) return 0;
  const uint64_t after_d1 = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(char(0xD1))) << 1;
  const uint64_t after_d0 = follow & ~after_d1;
  // After D0 the letters are 0x90..0xBF, after D1 0x80..0x8F.
  const __m512i offset = _mm512_mask_sub_epi8(_mm512_sub_epi8(v, _mm512_set1_epi8(char(0x90))), after_d1, v,
                                              _mm512_set1_epi8(char(0x80)));
  // And Ё (D0 81) and ё (D1 91), 0xF0 and 0xF1.
  const uint64_t yo_upper = _mm512_mask_cmpeq_epi8_mask(after_d0, v, _mm512_set1_epi8(char(0x81)));
  const uint64_t yo_lower = _mm512_mask_cmpeq_epi8_mask(after_d1, v, _mm512_set1_epi8(char(0x91)));
  const uint64_t letters = _mm512_mask_cmple_epu8_mask(after_d0, offset, _mm512_set1_epi8(0x2F)) |
                           _mm512_mask_cmple_epu8_mask(after_d1, offset, _mm512_set1_epi8(0x0F)) | yo_upper | yo_lower;
  if ((follow & ~letters) != 0) return 0;
  __m512i mapped = _mm512_mask_add_epi8(_mm512_add_epi8(offset, _mm512_set1_epi8(char(0x80))), after_d1, offset,
                                        _mm512_set1_epi8(char(0xE0)));
  mapped = _mm512_mask_mov_epi8(mapped, yo_upper, _mm512_set1_epi8(char(0xF0)));
  mapped = _mm512_mask_mov_epi8(mapped, yo_lower, _mm512_set1_epi8(char(0xF1)));
  const __m512i chars = _mm512_mask_blend_epi8(follow, v, mapped);
  const uint64_t keep = ~lead;
  _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, chars));
  *count = static_cast<int>(_mm_popcnt_u64(keep));
  return (lead >> 63) != 0 ? 63 : 64;
}

RIVIZI_AVX512 size_t convert_wide(const uint8_t* p, const uint8_t* end, uint8_t* out,
                                                          size_t* written) {
  const uint8_t* const begin = p;
  size_t k = 0;
  while (end - p >= 65) {
    int count = 0;
    const int n = convert_russian_wide(p, out + k, &count);
    if (n != 0) {
      k += static_cast<size_t>(count);
      p += n;
      continue;
    }
    // Something else among the sixty-four: sixteen at a time up to it.
    size_t got = 0;
    const size_t taken = convert_with_shuffles(p, end - p > 80 ? p + 80 : end, out + k, &got);
    k += got;
    p += taken;
    if (taken == 0) {
      *written = k;
      return static_cast<size_t>(p - begin);
    }
  }
  size_t got = 0;
  p += convert_with_shuffles(p, end, out + k, &got);
  k += got;
  *written = k;
  return static_cast<size_t>(p - begin);
}

// Whether a character outside ASCII among the first bytes `leads` of the
// block at p is one of code page 866.
inline bool has_cp866_character(const uint8_t* p, uint64_t leads) {
  const Utf8Step* const steps = utf8_step_table();
  for (; leads != 0; leads &= leads - 1) {
    const int i = __builtin_ctzll(leads);
    if (steps[p[i] * 256 + p[i + 1]].length == 2) return true;
    // The no-break space is left out of the steps (it is typography), but
    // it is a character of 866 all the same.
    if (p[i] == 0xC2 && p[i + 1] == 0xA0) return true;
  }
  return false;
}

size_t skip_blocks(const uint8_t* p, const uint8_t* end, bool* non_ascii, bool* cp866, int64_t* characters) {
  const uint8_t* const begin = p;
  while (end - p >= 17) {
    const __m128i v = load16(p);
    // A Ctrl-Z ends the text; C0 and C1 begin no character.
    const __m128i stop = _mm_or_si128(_mm_cmpeq_epi8(v, bytes(26)), matches(v, 0xFE, 0xC0));
    const unsigned high = mask_of(v);
    if (high == 0) {
      if (mask_of(stop) != 0) break;
      p += 16;
      continue;
    }
    const unsigned lead = mask_of(matches(v, 0xE0, 0xC0));
    const int n = two_byte_length(high, lead, mask_of(matches(v, 0xC0, 0x80)));
    if (n == 0 || mask_of(stop) != 0) break;
    *non_ascii = true;
    if (!*cp866 && has_cp866_character(p, lead & ((1u << n) - 1))) *cp866 = true;
    *characters += __builtin_popcount(lead & ((1u << n) - 1));
    p += n;
  }
  return static_cast<size_t>(p - begin);
}

// The loop of skip_blocks sixty-four bytes at a time.
RIVIZI_AVX512 size_t skip_wide(const uint8_t* p, const uint8_t* end, bool* non_ascii, bool* cp866,
                                int64_t* characters) {
  const uint8_t* const begin = p;
  while (end - p >= 65) {
    const __m512i v = _mm512_loadu_si512(p);
    const uint64_t stop =
        _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(26)) |
        _mm512_cmpeq_epi8_mask(_mm512_and_si512(v, _mm512_set1_epi8(char(0xFE))), _mm512_set1_epi8(char(0xC0)));
    if (stop != 0) break;
    const uint64_t high = _mm512_movepi8_mask(v);
    if (high == 0) {
      p += 64;
      continue;
    }
    const uint64_t lead = _mm512_cmpeq_epi8_mask(_mm512_and_si512(v, _mm512_set1_epi8(char(0xE0))),
                                                 _mm512_set1_epi8(char(0xC0)));
    const uint64_t cont = _mm512_cmpeq_epi8_mask(_mm512_and_si512(v, _mm512_set1_epi8(char(0xC0))),
                                                 _mm512_set1_epi8(char(0x80)));
    if (cont != lead << 1 || (high & ~(lead | cont)) != 0) break;
    const int n = (lead >> 63) != 0 ? 63 : 64;
    *non_ascii = true;
    if (!*cp866 && has_cp866_character(p, n == 64 ? lead : lead & ~(1ull << 63))) *cp866 = true;
    *characters += __builtin_popcountll(n == 64 ? lead : lead & ~(1ull << 63));
    p += n;
  }
  return static_cast<size_t>(p - begin) + skip_blocks(p, end, non_ascii, cp866, characters);
}

}  // namespace

size_t convert_simple_utf8(const uint8_t* p, const uint8_t* end, uint8_t* out, size_t* written) {
  switch (simd_level()) {
    case Simd::avx512: return convert_wide(p, end, out, written);
    case Simd::ssse3: return convert_with_shuffles(p, end, out, written);
    case Simd::sse2: break;
  }
  return convert_blocks<false>(p, end, out, written);
}

size_t skip_simple_utf8(const uint8_t* p, const uint8_t* end, bool* non_ascii, bool* cp866, int64_t* characters) {
  int64_t ignored = 0;
  if (characters == nullptr) characters = &ignored;
  if (simd_level() == Simd::avx512) return skip_wide(p, end, non_ascii, cp866, characters);
  return skip_blocks(p, end, non_ascii, cp866, characters);
}

#else  // without SSE2 the callers' own loops do all the work

size_t convert_simple_utf8(const uint8_t*, const uint8_t*, uint8_t*, size_t* written) {
  *written = 0;
  return 0;
}

size_t skip_simple_utf8(const uint8_t*, const uint8_t*, bool*, bool*, int64_t*) { return 0; }

#endif

}  // namespace encoding
