// The UTF-32 to UTF-16 conversion for x86-64 processors with AVX2: sixteen
// plain values per step, mixed blocks eight values at a time, and the rest
// through the SSSE3 path. This file is built with AVX2 enabled; only the dispatch calls into
// it, after asking the processor.
#include "utf32_to_utf16_kernel.h"

#if defined(__x86_64__) || defined(_M_X64)

#include <immintrin.h>

namespace dorvane {

namespace {

constexpr std::size_t kWideBlockValues = 16;

__m256i Load256(const unsigned char* at) noexcept { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }

__m256i Splat(std::uint32_t value) noexcept { return _mm256_set1_epi32(static_cast<int>(value)); }

// Eight mixed values in one pass: the conversion table on eight 32-bit
// lanes, as ClassifyFourValues does it on four, then each half packed by its
// own row (the byte shuffle works within 128-bit halves).
DORVANE_ALWAYS_INLINE char16_t* WriteEightMixedValues(const unsigned char* at, char16_t* out) noexcept {
  const __m256i v = Load256(at);
  // Unsigned comparisons as signed ones, both sides moved by 2^31.
  const __m256i moved = _mm256_xor_si256(v, Splat(0x80000000u));
  const __m256i supplementary =
      _mm256_cmpgt_epi32(Splat(0x100000 ^ 0x80000000u), _mm256_sub_epi32(moved, Splat(0x10000)));
  const __m256i surrogate = _mm256_cmpgt_epi32(Splat(0x800 ^ 0x80000000u), _mm256_sub_epi32(moved, Splat(0xD800)));
  const __m256i aboveUnicode = _mm256_cmpgt_epi32(moved, Splat(0x10FFFF ^ 0x80000000u));
  // For v - 0x10000 = w: 0xD800 + (w >> 10) is 0xD7C0 + (v >> 10), and w & 0x3FF is v & 0x3FF.
  const __m256i high = _mm256_add_epi32(_mm256_srli_epi32(v, 10), Splat(0xD7C0));
  const __m256i low = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi32(v, 16), Splat(0x03FF0000)), Splat(0xDC000000u));
  const __m256i single = _mm256_blendv_epi8(v, Splat(0xFFFD), aboveUnicode);
  const __m256i unitPairs = _mm256_blendv_epi8(single, _mm256_or_si256(high, low), supplementary);

  const unsigned pairs = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(supplementary)));
  const unsigned dropped = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(surrogate)));
  const std::uint32_t firstRow = kAllSingleUnitsRow + kMixedStepRows.laneWeights[pairs & 0xF] -
                                 kMixedStepRows.laneWeights[dropped & 0xF];
  const std::uint32_t secondRow =
      kAllSingleUnitsRow + kMixedStepRows.laneWeights[pairs >> 4] - kMixedStepRows.laneWeights[dropped >> 4];
  const __m256i rows = _mm256_inserti128_si256(
      _mm256_castsi128_si256(simd::Load(kMixedStepRows.shuffles[firstRow])), simd::Load(kMixedStepRows.shuffles[secondRow]), 1);
  const __m256i packed = _mm256_shuffle_epi8(unitPairs, rows);
  simd::Store(out, _mm256_castsi256_si128(packed));
  out += kMixedStepRows.units[firstRow];
  simd::Store(out, _mm256_extracti128_si256(packed, 1));
  return out + kMixedStepRows.units[secondRow];
}

}  // namespace

std::size_t ConvertUTF32ToUTF16WithAVX2(const void* units, std::size_t count, char16_t* output) noexcept {
  // Text shorter than one wide step goes to the SSSE3 path whole.
  if (count < kWideBlockValues) return ConvertUTF32ToUTF16WithSSSE3(units, count, output);
  const auto* at = static_cast<const unsigned char*>(units);
  char16_t* out = output;
  const unsigned char* const blocksEnd = at + count / kWideBlockValues * kWideBlockValues * kUnitBytes;
  const __m256i bias = _mm256_set1_epi32(0x8000);
  for (; at != blocksEnd; at += kWideBlockValues * kUnitBytes) {
    const __m256i first = Load256(at);
    const __m256i second = Load256(at + 32);
    // The pack works within 128-bit halves; the permute puts the four
    // quarters back in text order. The bias is SSE2's, see NarrowTo16.
    const __m256i packed = _mm256_packs_epi32(_mm256_sub_epi32(first, bias), _mm256_sub_epi32(second, bias));
    const __m256i narrowed = _mm256_xor_si256(_mm256_permute4x64_epi64(packed, 0xD8),
                                              _mm256_set1_epi16(static_cast<short>(0x8000)));
    const __m256i aboveBMP = _mm256_srli_epi32(_mm256_or_si256(first, second), 16);
    const __m256i surrogate = _mm256_cmpeq_epi16(_mm256_and_si256(narrowed, _mm256_set1_epi16(static_cast<short>(0xF800))),
                                                 _mm256_set1_epi16(static_cast<short>(0xD800)));
    const __m256i notPlain = _mm256_or_si256(aboveBMP, surrogate);
    if (_mm256_testz_si256(notPlain, notPlain)) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), narrowed);
      out += kWideBlockValues;
    } else {
      out = WriteEightMixedValues(at, out);
      out = WriteEightMixedValues(at + kBlockValues * kUnitBytes, out);
    }
  }
  // The rest, fewer than sixteen values, as the SSSE3 path does them; it
  // also writes the terminator.
  return static_cast<std::size_t>(out - output) +
         ConvertUTF32ToUTF16WithSSSE3(at, count % kWideBlockValues, out);
}

}  // namespace dorvane

#endif
