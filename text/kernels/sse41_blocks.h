// The conversion's 128-bit steps with SSE4.1 and SSSE3: the SSE4.1 path is
// made of them, and the wider x86-64 paths finish their last values with
// them. Include only from files built for SSE4.1 or more.
//
// Whole steps take sixteen values. A plain step (all below 0x10000, no
// surrogate) is four loads, an OR of them tested once, two packs and two
// stores; the exact surrogate test runs only in the rare step with a unit at
// 0xD800 or above. A step holding pairs is written four values at a time by
// the shuffle rows, and the text stays in those steps while each sixteen
// values hold a pair: in text with many pairs a step without one is rare, so
// the choice is rarely mispredicted; those steps test the sixteen values'
// validity and pairs at once, on their top bits packed to 16-bit lanes. Text
// longer than 2 KiB asks for its lines ahead of the steps. The last values
// (fewer than sixteen) take the eight-, four- and one-value steps every
// 128-bit path shares.
#pragma once

#include <smmintrin.h>

#include "utf32_to_utf16_kernel.h"

namespace dorvane {
namespace {

DORVANE_ALWAYS_INLINE simd::Vec128 ShuffleBytesSSSE3(simd::Vec128 bytes, simd::Vec128 indices) noexcept {
  return _mm_shuffle_epi8(bytes, indices);
}

// The steps every 128-bit path shares: for values of any kind, and for the
// last values (fewer than sixteen, so their sixteen-value test never runs
// here).
struct SSE41Steps {
  static constexpr auto NarrowSixteen = &simd::NarrowSixteenIfBelowSurrogates;
  static constexpr auto WriteFourScalar = &WriteFourScalarValues<ShuffleBytesSSSE3>;
  static constexpr auto WriteFour = &WriteFourMixedValues<ShuffleBytesSSSE3>;
};

constexpr std::size_t kSSE41StepValues = 16;
constexpr std::ptrdiff_t kSSE41StepBytes = kSSE41StepValues * kUnitBytes;

// Stores the sixteen units of sixteen values at `at` and says whether they
// are the conversion: all values below 0x10000 and none a surrogate. When
// not, the units stored are overwritten by the step that writes the values
// (sixteen values have room for them).
DORVANE_ALWAYS_INLINE bool WriteSixteenIfPlainSSE41(const unsigned char* at, char16_t* out) noexcept {
  using simd::Load;
  const __m128i a = Load(at), b = Load(at + 16), c = Load(at + 32), d = Load(at + 48);
  const __m128i low = _mm_packus_epi32(a, b), high = _mm_packus_epi32(c, d);
  simd::Store(out, low);
  simd::Store(out + 8, high);
  const __m128i aboveBMP = _mm_and_si128(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)),
                                         _mm_set1_epi32(static_cast<int>(0xFFFF0000u)));
  // Units from 0xD800 up; a value above 0xFFFF packs to 0xFFFF, but is in aboveBMP already.
  const __m128i fromSurrogates =
      _mm_subs_epu16(_mm_max_epu16(low, high), _mm_set1_epi16(static_cast<short>(0xD7FF)));
  const __m128i suspect = _mm_or_si128(aboveBMP, fromSurrogates);
  if (_mm_testz_si128(suspect, suspect)) return true;
  // Rare: a unit at 0xD800 or above. Still plain when it is not a surrogate.
  const __m128i surrogateBits = _mm_set1_epi16(static_cast<short>(0xF800));
  const __m128i surrogateUnit = _mm_set1_epi16(static_cast<short>(0xD800));
  const __m128i surrogate = _mm_or_si128(_mm_cmpeq_epi16(_mm_and_si128(low, surrogateBits), surrogateUnit),
                                         _mm_cmpeq_epi16(_mm_and_si128(high, surrogateBits), surrogateUnit));
  return _mm_testz_si128(_mm_or_si128(aboveBMP, surrogate), _mm_set1_epi32(-1));
}

// Whether none of sixteen values is a surrogate or above 0x10FFFF, as in
// valid text, judged by their top bits: v >> 11 is 0x1B for a surrogate and
// above 0x21F above Unicode (packed to 16 bits, a larger one saturates and
// stays above). `top` keeps the largest, below 0x20 when all are in the BMP.
DORVANE_ALWAYS_INLINE bool AllSixteenScalarValuesSSE41(__m128i a, __m128i b, __m128i c, __m128i d,
                                                       __m128i& top) noexcept {
  const __m128i first = _mm_packus_epi32(_mm_srli_epi32(a, 11), _mm_srli_epi32(b, 11));
  const __m128i second = _mm_packus_epi32(_mm_srli_epi32(c, 11), _mm_srli_epi32(d, 11));
  top = _mm_max_epu16(first, second);
  const __m128i surrogateTop = _mm_set1_epi16(0xD800 >> 11);
  const __m128i surrogate = _mm_or_si128(_mm_cmpeq_epi16(first, surrogateTop), _mm_cmpeq_epi16(second, surrogateTop));
  const __m128i aboveUnicode = _mm_subs_epu16(top, _mm_set1_epi16(0x10FFFF >> 11));
  const __m128i found = _mm_or_si128(surrogate, aboveUnicode);
  return _mm_testz_si128(found, found);
}

// Four values of valid text through the row their pairs pick (stores 16
// bytes, as WriteFourScalarValues does). For v above 0xFFFF the units are
// 0xD7C0 + (v >> 10) and 0xDC00 + (v & 0x3FF): one add gives both bases.
DORVANE_ALWAYS_INLINE char16_t* WriteFourScalarValuesSSE41(__m128i v, char16_t* out) noexcept {
  const __m128i supplementary = _mm_cmpgt_epi32(v, _mm_set1_epi32(0xFFFF));  // signed is enough: v <= 0x10FFFF
  const __m128i bases = _mm_add_epi32(_mm_srli_epi32(v, 10), _mm_set1_epi32(static_cast<int>(0xDC00D7C0u)));
  const __m128i pair = _mm_or_si128(bases, _mm_and_si128(_mm_slli_epi32(v, 16), _mm_set1_epi32(0x03FF0000)));
  const __m128i unitPairs = _mm_blendv_epi8(v, pair, supplementary);
  const unsigned pairs = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(supplementary)));
  simd::Store(out, _mm_shuffle_epi8(unitPairs, simd::Load(kPairStepRows.shuffles[pairs])));
  return out + kPairStepRows.units[pairs];
}

// Long text is read from memory, and the processor's own prefetch does not
// keep far enough ahead of these steps: each step asks for the line 2 KiB on
// (measured at a million values: a quarter less time for BMP text). Short
// text is left alone, where the lines asked for would lie past its end.
constexpr std::ptrdiff_t kPrefetchAheadBytes = 2048;

DORVANE_ALWAYS_INLINE void PrefetchAhead(const unsigned char* at) noexcept {
  _mm_prefetch(reinterpret_cast<const char*>(at + kPrefetchAheadBytes), _MM_HINT_T0);
}

// The conversion of `count` values in 128-bit steps; returns the end of the units.
DORVANE_ALWAYS_INLINE char16_t* WriteInBlocksSSE41(const unsigned char* at, std::size_t count, char16_t* out) noexcept {
  const unsigned char* const stepsEnd = at + count / kSSE41StepValues * kSSE41StepBytes;
  // The steps that prefetch end where the line asked for would pass the text's end.
  const unsigned char* const prefetchEnd = stepsEnd - at > kPrefetchAheadBytes ? stepsEnd - kPrefetchAheadBytes : at;
  while (at != stepsEnd) {
    if (at < prefetchEnd) PrefetchAhead(at);
    if (WriteSixteenIfPlainSSE41(at, out)) {
      at += kSSE41StepBytes;
      out += kSSE41StepValues;
      continue;
    }
    // Steps with pairs, or invalid values, until one without either, which
    // is written as a plain step; the next goes back to the plain steps.
    do {
      using simd::Load;
      const __m128i a = Load(at), b = Load(at + 16), c = Load(at + 32), d = Load(at + 48);
      if (at < prefetchEnd) PrefetchAhead(at);
      __m128i top;
      if (AllSixteenScalarValuesSSE41(a, b, c, d, top)) {
        if (_mm_testz_si128(top, _mm_set1_epi16(static_cast<short>(0xFFE0)))) {
          // None above 0xFFFF: a plain step, written here, and back to those.
          simd::Store(out, _mm_packus_epi32(a, b));
          simd::Store(out + 8, _mm_packus_epi32(c, d));
          at += kSSE41StepBytes;
          out += kSSE41StepValues;
          break;
        }
        out = WriteFourScalarValuesSSE41(a, out);
        out = WriteFourScalarValuesSSE41(b, out);
        out = WriteFourScalarValuesSSE41(c, out);
        out = WriteFourScalarValuesSSE41(d, out);
      } else {
        out = WriteEightOfAnyKind<SSE41Steps>(at, out);
        out = WriteEightOfAnyKind<SSE41Steps>(at + 8 * kUnitBytes, out);
      }
      at += kSSE41StepBytes;
    } while (at != stepsEnd);
  }
  return WriteInBlocks<SSE41Steps>(at, count % kSSE41StepValues, out);
}

}  // namespace
}  // namespace dorvane
