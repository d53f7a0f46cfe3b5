// The conversion's 128-bit steps with SSE4.1 and SSSE3: the SSE4.1 path is
// made of them, and the wider x86-64 paths finish their last values with
// them. Include only from files built for SSE4.1 or more.
#pragma once

#include <smmintrin.h>

#include "utf32_to_utf16_kernel.h"

namespace dorvane {
namespace {

DORVANE_ALWAYS_INLINE simd::Vec128 ShuffleBytesSSSE3(simd::Vec128 bytes, simd::Vec128 indices) noexcept {
  return _mm_shuffle_epi8(bytes, indices);
}

// Sixteen values as sixteen units when all are below the surrogates; false otherwise.
DORVANE_ALWAYS_INLINE bool NarrowSixteenIfBelowSurrogatesSSE41(const unsigned char* at, simd::Vec128& low,
                                                               simd::Vec128& high) noexcept {
  using simd::Load;
  const __m128i a = Load(at), b = Load(at + 16), c = Load(at + 32), d = Load(at + 48);
  const __m128i largest = _mm_max_epu32(_mm_max_epu32(a, b), _mm_max_epu32(c, d));
  low = _mm_packus_epi32(a, b);
  high = _mm_packus_epi32(c, d);
  return _mm_testz_si128(_mm_sub_epi32(_mm_max_epu32(largest, _mm_set1_epi32(0xD7FF)), _mm_set1_epi32(0xD7FF)),
                         _mm_set1_epi32(-1));
}

struct SSE41Steps {
  static constexpr auto NarrowSixteen = &NarrowSixteenIfBelowSurrogatesSSE41;
  static constexpr auto WriteFourScalar = &WriteFourScalarValues<ShuffleBytesSSSE3>;
  static constexpr auto WriteFour = &WriteFourMixedValues<ShuffleBytesSSSE3>;
};

// The conversion of `count` values in 128-bit steps; returns the end of the units.
DORVANE_ALWAYS_INLINE char16_t* WriteInBlocksSSE41(const unsigned char* at, std::size_t count, char16_t* out) noexcept {
  return WriteInBlocks<SSE41Steps>(at, count, out);
}

}  // namespace
}  // namespace dorvane
