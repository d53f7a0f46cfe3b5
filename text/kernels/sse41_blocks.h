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

// Most text is below the surrogates: one saturating subtraction tells, and
// only a block that reaches them pays for the full test.
DORVANE_ALWAYS_INLINE bool NarrowIfPlainSSE41(simd::Vec128 first, simd::Vec128 second, simd::Vec128& units) noexcept {
  const __m128i aboveBMP = _mm_or_si128(first, second);
  units = _mm_packus_epi32(first, second);  // exact for values up to 0xFFFF
  if (!_mm_testz_si128(aboveBMP, _mm_set1_epi32(static_cast<int>(0xFFFF0000u)))) return false;
  const __m128i fromSurrogates = _mm_subs_epu16(units, _mm_set1_epi16(static_cast<short>(0xD7FF)));
  if (_mm_testz_si128(fromSurrogates, fromSurrogates)) return true;
  const __m128i surrogate = _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xF800))),
                                            _mm_set1_epi16(static_cast<short>(0xD800)));
  return _mm_testz_si128(surrogate, surrogate);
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

// The conversion of `count` values in 128-bit steps; returns the end of the units.
DORVANE_ALWAYS_INLINE char16_t* WriteInBlocksSSE41(const unsigned char* at, std::size_t count, char16_t* out) noexcept {
  return WriteInBlocks<NarrowSixteenIfBelowSurrogatesSSE41, NarrowIfPlainSSE41, WriteFourMixedValues<ShuffleBytesSSSE3>>(
      at, count, out);
}

}  // namespace
}  // namespace dorvane
