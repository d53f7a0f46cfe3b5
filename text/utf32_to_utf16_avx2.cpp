// The UTF-32 to UTF-16 conversion for x86-64 processors with AVX2: sixteen
// plain values per step, mixed blocks with the SSSE3 path's shuffles, and
// the rest through the SSSE3 path itself. This file is built with AVX2 enabled; only the dispatch calls into
// it, after asking the processor.
#include "text/utf32_to_utf16_kernel.h"

#if defined(__x86_64__) || defined(_M_X64)

#include <immintrin.h>

namespace dorvane {

namespace {

constexpr std::size_t kWideBlockValues = 16;

simd::Vec128 ShuffleBytes(simd::Vec128 bytes, simd::Vec128 indices) noexcept {
  return _mm_shuffle_epi8(bytes, indices);
}

__m256i Load256(const unsigned char* at) noexcept { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }

}  // namespace

std::size_t ConvertUTF32ToUTF16WithAVX2(const void* units, std::size_t count, char16_t* output) noexcept {
  // Short text is done sooner without the wide registers' start-up.
  if (count < 2 * kWideBlockValues) return ConvertUTF32ToUTF16WithSSSE3(units, count, output);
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
      out = WriteMixedBlockShuffled<ShuffleBytes>(at, out);
      out = WriteMixedBlockShuffled<ShuffleBytes>(at + kBlockValues * kUnitBytes, out);
    }
  }
  // The rest, fewer than sixteen values, as the SSSE3 path does them; it
  // also writes the terminator.
  return static_cast<std::size_t>(out - output) +
         ConvertUTF32ToUTF16WithSSSE3(at, count % kWideBlockValues, out);
}

}  // namespace dorvane

#endif
