// The kernels for x86-64 processors with AVX2: the byte scan 128 bytes per
// step, the conversion sixteen plain values per step and mixed blocks eight
// values at a time, the last values in the SSE4.1 path's steps. This file is built
// with AVX2 enabled; only the dispatch calls into it, after asking the
// processor.
#include "kernel_paths.h"

#if defined(__x86_64__) || defined(_M_X64)

#include <immintrin.h>

#include "ascii_scan_kernel.h"
#include "utf32_to_utf16_kernel.h"

namespace dorvane {

namespace {

__m256i Load256(const unsigned char* at) noexcept { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }

__m256i Splat(std::uint32_t value) noexcept { return _mm256_set1_epi32(static_cast<int>(value)); }

bool AnyByteAbove7F(__m256i bytes) noexcept { return _mm256_movemask_epi8(bytes) != 0; }

__m256i FourVectors(const unsigned char* at) noexcept {
  return _mm256_or_si256(_mm256_or_si256(Load256(at), Load256(at + 32)),
                         _mm256_or_si256(Load256(at + 64), Load256(at + 96)));
}

constexpr std::size_t kWideBlockValues = 16;

// Each half of `unitPairs` packed by its own shuffle row (the byte shuffle
// works within 128-bit halves) and stored, the second after the first's units.
DORVANE_ALWAYS_INLINE char16_t* StorePackedHalves(__m256i unitPairs, const std::uint8_t* firstShuffle,
                                                  unsigned firstUnits, const std::uint8_t* secondShuffle,
                                                  unsigned secondUnits, char16_t* out) noexcept {
  const __m256i rows =
      _mm256_inserti128_si256(_mm256_castsi128_si256(simd::Load(firstShuffle)), simd::Load(secondShuffle), 1);
  const __m256i packed = _mm256_shuffle_epi8(unitPairs, rows);
  simd::Store(out, _mm256_castsi256_si128(packed));
  out += firstUnits;
  simd::Store(out, _mm256_extracti128_si256(packed, 1));
  return out + secondUnits;
}

// Eight mixed values in one pass: the conversion table on eight 32-bit
// lanes, as ClassifyFourValues does it on four, then each half packed by its
// own row. Invalid text is rare: out of line, once.
DORVANE_NEVER_INLINE char16_t* WriteEightMixedValues(const unsigned char* at, char16_t* out) noexcept {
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
  const std::uint32_t firstRow = MixedStepRow(pairs & 0xF, dropped & 0xF);
  const std::uint32_t secondRow = MixedStepRow(pairs >> 4, dropped >> 4);
  return StorePackedHalves(unitPairs, kMixedStepRows.shuffles[firstRow], kMixedStepRows.units[firstRow],
                           kMixedStepRows.shuffles[secondRow], kMixedStepRows.units[secondRow], out);
}

// Eight values of valid text: the pairs alone decide each half's row.
DORVANE_ALWAYS_INLINE char16_t* WriteEightScalarValues(__m256i v, char16_t* out, unsigned& pairs) noexcept {
  const __m256i supplementary = _mm256_cmpgt_epi32(v, Splat(0xFFFF));  // signed is enough: v <= 0x10FFFF
  const __m256i high = _mm256_add_epi32(_mm256_srli_epi32(v, 10), Splat(0xD7C0));
  const __m256i low = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi32(v, 16), Splat(0x03FF0000)), Splat(0xDC000000u));
  const __m256i unitPairs = _mm256_blendv_epi8(v, _mm256_or_si256(high, low), supplementary);
  pairs = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(supplementary)));
  const unsigned firstPairs = pairs & 0xF, secondPairs = pairs >> 4;
  return StorePackedHalves(unitPairs, kPairStepRows.shuffles[firstPairs], kPairStepRows.units[firstPairs],
                           kPairStepRows.shuffles[secondPairs], kPairStepRows.units[secondPairs], out);
}

// True when none of the sixteen values is a surrogate or above 0x10FFFF.
DORVANE_ALWAYS_INLINE bool AllScalarValues(__m256i first, __m256i second) noexcept {
  const __m256i largest = _mm256_max_epu32(first, second);
  const __m256i withinUnicode = _mm256_cmpeq_epi32(_mm256_max_epu32(largest, Splat(0x10FFFF)), Splat(0x10FFFF));
  const __m256i surrogateBits = Splat(0xFFFFF800u);
  const __m256i surrogate = _mm256_or_si256(_mm256_cmpeq_epi32(_mm256_and_si256(first, surrogateBits), Splat(0xD800)),
                                            _mm256_cmpeq_epi32(_mm256_and_si256(second, surrogateBits), Splat(0xD800)));
  return _mm256_testc_si256(_mm256_andnot_si256(surrogate, withinUnicode), _mm256_set1_epi32(-1));
}

// Sixteen values as sixteen units when all are plain; the test of the
// surrogates runs only when a value reaches them.
DORVANE_ALWAYS_INLINE bool NarrowIfPlain(__m256i first, __m256i second, __m256i& units) noexcept {
  const __m256i aboveBMP = _mm256_or_si256(first, second);
  // The pack works within 128-bit halves; the permute puts the four quarters
  // back in text order.
  units = _mm256_permute4x64_epi64(_mm256_packus_epi32(first, second), 0xD8);
  if (!_mm256_testz_si256(aboveBMP, Splat(0xFFFF0000u))) return false;
  const __m256i fromSurrogates = _mm256_subs_epu16(units, _mm256_set1_epi16(static_cast<short>(0xD7FF)));
  if (_mm256_testz_si256(fromSurrogates, fromSurrogates)) return true;
  const __m256i surrogate = _mm256_cmpeq_epi16(_mm256_and_si256(units, _mm256_set1_epi16(static_cast<short>(0xF800))),
                                               _mm256_set1_epi16(static_cast<short>(0xD800)));
  return _mm256_testz_si256(surrogate, surrogate);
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

std::size_t ConvertUTF32ToUTF16WithAVX2(const void* units, std::size_t count, char16_t* output) noexcept {
  const auto* at = static_cast<const unsigned char*>(units);
  char16_t* out = output;
  const unsigned char* const blocksEnd = at + count / kWideBlockValues * kWideBlockValues * kUnitBytes;
  constexpr std::size_t kStepBytes = kWideBlockValues * kUnitBytes;
  while (at != blocksEnd) {
    __m256i narrowed;
    if (NarrowIfPlain(Load256(at), Load256(at + 32), narrowed)) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), narrowed);
      out += kWideBlockValues;
      at += kStepBytes;
      continue;
    }
    // As the 128-bit paths do: valid text by its pairs alone, until a step
    // holds none.
    for (bool pairsSeen = true; pairsSeen && at != blocksEnd; at += kStepBytes) {
      const __m256i first = Load256(at), second = Load256(at + 32);
      if (AllScalarValues(first, second)) {
        unsigned firstPairs, secondPairs;
        out = WriteEightScalarValues(first, out, firstPairs);
        out = WriteEightScalarValues(second, out, secondPairs);
        pairsSeen = (firstPairs | secondPairs) != 0;
      } else {
        out = WriteEightMixedValues(at, out);
        out = WriteEightMixedValues(at + kBlockValues * kUnitBytes, out);
      }
    }
  }
  // The last values, fewer than sixteen, in the SSE4.1 path's steps; text
  // of whole steps makes no call.
  const std::size_t rest = count % kWideBlockValues;
  if (rest != 0) out = WriteUTF16WithSSE41(at, rest, out);
  return Terminate(output, out);
}

}  // namespace dorvane

#endif
