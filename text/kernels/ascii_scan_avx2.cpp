// The byte scan with 256-bit loads, for x86-64 processors that have AVX2.
// This file is built with AVX2 enabled; only the dispatch calls into it, after
// asking the processor.
#include "ascii_scan_kernel.h"

#if defined(__x86_64__) || defined(_M_X64)

#include <immintrin.h>

namespace dorvane {

namespace {

__m256i Load256(const unsigned char* at) noexcept { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }

bool AnyByteAbove7F(__m256i bytes) noexcept { return _mm256_movemask_epi8(bytes) != 0; }

__m256i FourVectors(const unsigned char* at) noexcept {
  return _mm256_or_si256(_mm256_or_si256(Load256(at), Load256(at + 32)),
                         _mm256_or_si256(Load256(at + 64), Load256(at + 96)));
}

}  // namespace

bool ContainsByteAbove7FWithAVX2(const void* bytes, std::size_t count) noexcept {
  const auto* at = static_cast<const unsigned char*>(bytes);
  if (count < 32) return UpTo64HasByteAbove7F(at, count);
  if (count <= 128) {
    __m256i folded = _mm256_or_si256(Load256(at), Load256(at + count - 32));
    if (count > 64) folded = _mm256_or_si256(folded, _mm256_or_si256(Load256(at + 32), Load256(at + count - 64)));
    return AnyByteAbove7F(folded);
  }
  // 128 bytes per step with one test. After the first step the steps are
  // aligned to their size, so no load is split across cache lines and each
  // step reads two whole lines; the last step overlaps the one before.
  const unsigned char* const last = at + count - 128;
  if (AnyByteAbove7F(FourVectors(at))) return true;
  at = AlignDown(at + 128, 128);
  for (; at < last; at += 128) {
    if (AnyByteAbove7F(FourVectors(at))) return true;
  }
  return AnyByteAbove7F(FourVectors(last));
}

}  // namespace dorvane

#endif
