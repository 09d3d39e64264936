// Long runs of the UTF-8 that Russian text is made of (ASCII and two-byte
// characters), sixteen bytes at a time: the bytes' kinds are found for the
// whole block at once, and only the characters are then visited.  Whatever
// else comes (longer forms, broken bytes, a character code page 866 lacks)
// ends the run, and the callers take it one character at a time.
#include "encoding/encoding.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

namespace encoding {

#if defined(__SSE2__)
namespace {

// Kinds of the sixteen bytes at p, one bit per byte.
struct BlockKinds {
  unsigned high;  // 128 and up
  unsigned cont;  // continuation bytes, 10xxxxxx
  unsigned lead;  // first bytes of two-byte forms, 110xxxxx
  unsigned ctrl_z;
};

__attribute__((always_inline)) inline BlockKinds kinds_of(const uint8_t* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  BlockKinds k;
  k.high = static_cast<unsigned>(_mm_movemask_epi8(v));
  k.cont = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(char(0xC0))), _mm_set1_epi8(char(0x80)))));
  k.lead = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(char(0xE0))), _mm_set1_epi8(char(0xC0)))));
  k.ctrl_z = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(26))));
  return k;
}

// The line ends (LF, CR, Ctrl-Z) among the sixteen bytes at p.
__attribute__((always_inline)) inline unsigned line_ends_of(const uint8_t* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')),
                                    _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                                                 _mm_cmpeq_epi8(v, _mm_set1_epi8(26))));
  return static_cast<unsigned>(_mm_movemask_epi8(ends));
}

// How many of the first m of the sixteen bytes form whole ASCII and
// two-byte characters: m, or one less when the last of them begins a
// character that goes on past them; 0 when something else is among them.
__attribute__((always_inline)) inline int simple_length(const BlockKinds& k, int m) {
  const unsigned mask = m == 16 ? 0xFFFFu : (1u << m) - 1;
  if ((k.high & ~(k.cont | k.lead) & mask) != 0) return 0;
  // Every first byte is followed by a continuation byte and every
  // continuation byte follows a first byte; the follower of the last may
  // lie past the m bytes.
  const unsigned lead_inside = k.lead & (mask >> 1);
  if ((k.cont & mask) != ((lead_inside << 1) & mask)) return 0;
  return (k.lead & (1u << (m - 1))) != 0 ? m - 1 : m;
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

// The first n of sixteen bytes that simple_length accepted, whose first bytes are all D0
// or D1 (the Russian letters, Ё and ё, and a few more), converted with
// byte shuffles: the processors that have them (SSSE3) do a block in a
// dozen instructions.  Returns the characters written (room for 16 more at
// out needed), or -1 when a character is not one of А..я and the block must
// go the slower way.
__attribute__((target("ssse3"))) inline int convert_russian_block(const uint8_t* p, const BlockKinds& k,
                                                                 int n, uint8_t* out) {
  const CompactTable& table = kCompact;
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // Under each continuation byte, its first byte.
  const __m128i prev = _mm_slli_si128(v, 1);
  const __m128i offset = _mm_or_si128(_mm_and_si128(v, _mm_set1_epi8(0x3F)),
                                      _mm_slli_epi16(_mm_and_si128(prev, _mm_set1_epi8(1)), 6));
  // А..п (U+0410..U+043F) are 0x80..0xAF, р..я (U+0440..U+044F) 0xE0..0xEF.
  const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(offset, _mm_set1_epi8(0x0F)),
                                      _mm_cmplt_epi8(offset, _mm_set1_epi8(0x40)));
  const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(offset, _mm_set1_epi8(0x3F)),
                                      _mm_cmplt_epi8(offset, _mm_set1_epi8(0x50)));
  const unsigned letters = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(upper, lower)));
  if ((k.cont & ~letters & ((1u << n) - 1)) != 0) return -1;
  const __m128i mapped = _mm_add_epi8(offset, _mm_or_si128(_mm_and_si128(upper, _mm_set1_epi8(0x70)),
                                                           _mm_and_si128(lower, _mm_set1_epi8(char(0xA0)))));
  const __m128i cont = _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(char(0xC0))), _mm_set1_epi8(char(0x80)));
  const __m128i chars = _mm_or_si128(_mm_and_si128(cont, mapped), _mm_andnot_si128(cont, v));
  // Keep every byte but the first bytes, in order.
  const unsigned keep = ~k.lead & ((1u << n) - 1);
  const unsigned low = keep & 0xFF, high = keep >> 8;
  const __m128i low_index = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(table.low[low]));
  const __m128i high_index = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(table.high[high]));
  const int low_count = table.count[low];
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(chars, low_index));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + low_count), _mm_shuffle_epi8(chars, high_index));
  return low_count + table.count[high];
}

// The bytes D0 and D1 among the sixteen at p, one bit each.
__attribute__((always_inline)) inline unsigned russian_leads(const uint8_t* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(char(0xFE))), _mm_set1_epi8(char(0xD0)))));
}

bool has_ssse3() {
  static const bool yes = __builtin_cpu_supports("ssse3");
  return yes;
}

// The loop of convert_simple_utf8, made twice: with byte shuffles for the
// processors that have them, and without.
template <bool kShuffles>
inline size_t convert_blocks(const uint8_t* p, const uint8_t* end, uint8_t* out, size_t room,
                             size_t* written) {
  const Utf8Step* const steps = utf8_step_table();
  const uint8_t* const begin = p;
  size_t k = 0;
  while (end - p >= 17 && room - k >= 32) {
    const BlockKinds kinds = kinds_of(p);
    // Up to the line end when there is one among the sixteen.
    const unsigned line_end = line_ends_of(p);
    const int m = line_end != 0 ? __builtin_ctz(line_end) : 16;
    const int n = m == 0 ? 0 : simple_length(kinds, m);
    if (n == 0) break;
    if ((kinds.high & ((1u << n) - 1)) == 0) {  // ASCII characters, as they are
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), v);
      k += static_cast<size_t>(n);
      p += n;
      if (n < 16) break;
      continue;
    }
    if constexpr (kShuffles) {
      if ((kinds.lead & ~russian_leads(p)) == 0) {
        const int got = convert_russian_block(p, kinds, n, out + k);
        if (got >= 0) {
          k += static_cast<size_t>(got);
          p += n;
          if (m < 16) break;
          continue;
        }
      }
    }
    unsigned starts = ~kinds.cont & ((1u << n) - 1);
    const size_t block_start = k;
    unsigned missing = 0;
    while (starts != 0) {
      const int i = __builtin_ctz(starts);
      starts &= starts - 1;
      const Utf8Step step = steps[p[i] * 256 + p[i + 1]];
      out[k++] = step.byte;
      missing |= step.length == 0;
    }
    if (missing != 0) {  // a character code page 866 lacks
      k = block_start;
      break;
    }
    p += n;
    if (m < 16) break;
  }
  *written = k;
  return static_cast<size_t>(p - begin);
}

// Everything it calls is made part of it, so that the block work runs with
// the shuffles inline.
__attribute__((target("ssse3"), flatten)) size_t convert_with_shuffles(const uint8_t* p, const uint8_t* end,
                                                                        uint8_t* out, size_t room,
                                                                        size_t* written) {
  return convert_blocks<true>(p, end, out, room, written);
}

}  // namespace

size_t convert_simple_utf8(const uint8_t* p, const uint8_t* end, uint8_t* out, size_t room,
                           size_t* written) {
  if (has_ssse3()) return convert_with_shuffles(p, end, out, room, written);
  return convert_blocks<false>(p, end, out, room, written);
}

size_t skip_simple_utf8(const uint8_t* p, const uint8_t* end, bool* non_ascii, bool* cp866) {
  const Utf8Step* const steps = utf8_step_table();
  const uint8_t* const begin = p;
  while (end - p >= 17) {
    const BlockKinds kinds = kinds_of(p);
    const int n = simple_length(kinds, 16);
    if (n == 0 || kinds.ctrl_z != 0) break;
    if (kinds.lead != 0) *non_ascii = true;
    if (!*cp866 && kinds.lead != 0) {
      unsigned leads = kinds.lead & ((1u << n) - 1);
      while (leads != 0) {
        const int i = __builtin_ctz(leads);
        leads &= leads - 1;
        if (steps[p[i] * 256 + p[i + 1]].length == 2) *cp866 = true;
      }
    }
    p += n;
  }
  return static_cast<size_t>(p - begin);
}

#else  // without SSE2 the callers' own loops do all the work

size_t convert_simple_utf8(const uint8_t*, const uint8_t*, uint8_t*, size_t, size_t* written) {
  *written = 0;
  return 0;
}

size_t skip_simple_utf8(const uint8_t*, const uint8_t*, bool*, bool*) { return 0; }

#endif

}  // namespace encoding
