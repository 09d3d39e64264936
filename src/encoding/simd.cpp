// Which of the processor's vector instructions the runs of text use: the
// best it has, unless a test asks for less to try the other ways too.
#include "encoding/encoding.h"

namespace encoding {
namespace {

Simd best_available() {
#if defined(__SSE2__)
  if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi") &&
      __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2"))
    return Simd::avx512;
  if (__builtin_cpu_supports("ssse3")) return Simd::ssse3;
#endif
  return Simd::sse2;
}

Simd& current_level() {
  static Simd level = best_available();
  return level;
}

}  // namespace

Simd simd_level() { return current_level(); }

Simd limit_simd(Simd most) {
  const Simd best = best_available();
  current_level() = most < best ? most : best;
  return current_level();
}

}  // namespace encoding
