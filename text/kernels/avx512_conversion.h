// The AVX-512 conversion's steps, shared by its BW/VL path (avx512.cpp) and
// its VBMI2 path (avx512vbmi2.cpp), which differ in how valid mixed text
// drops the empty slots of single units. Include only from files built for
// AVX-512 BW and VL or more.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's own AVX-512 headers make deliberately undefined vectors that its
// optimiser then reports as (maybe) uninitialised (GCC bug 105593).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#include <immintrin.h>

#include <bit>

#include "utf32_to_utf16_kernel.h"

namespace dorvane {

// Sixteen values of any kind: the conversion table on sixteen lanes, then
// each quarter packed by its own row (the byte shuffle works within 128-bit
// quarters). Lanes outside `present` write nothing; with `Masked` the stores
// stop at the units written, for the last values, where the output has no
// room for a whole quarter. Invalid text is rare: one copy of each, in
// avx512.cpp, serves both AVX-512 paths.
template <bool Masked>
char16_t* WriteSixteenMixedValues(__m512i v, __mmask16 present, char16_t* out) noexcept;

namespace {


inline __m512i Load512(const unsigned char* at) noexcept { return _mm512_loadu_si512(at); }

inline __m512i Splat(std::uint32_t value) noexcept { return _mm512_set1_epi32(static_cast<int>(value)); }

// The first `count` lanes of 64 (count at most 64).
inline __mmask64 FirstLanes64(std::size_t count) noexcept { return count >= 64 ? ~__mmask64{0} : (__mmask64{1} << count) - 1; }
inline __mmask16 FirstLanes16(std::size_t count) noexcept { return static_cast<__mmask16>((1u << count) - 1); }
inline __mmask8 FirstLanes8(unsigned count) noexcept { return static_cast<__mmask8>((1u << count) - 1); }

constexpr std::size_t kStepValues = 32;
constexpr std::size_t kHalfStepValues = 16;

// Lanes whose value is above 0xFFFF or a surrogate: all but plain BMP values.
DORVANE_ALWAYS_INLINE __mmask16 NotPlainLanes(__m512i v) noexcept {
  return _mm512_cmpgt_epu32_mask(v, Splat(0xFFFF)) |
         _mm512_cmpeq_epi32_mask(_mm512_and_si512(v, Splat(0xFFFFF800u)), Splat(0xD800));
}

// Sixteen values of valid text as 32 16-bit slots, each lane's first unit
// and its second (zero for a single unit), and the slots to keep: every
// first slot of a present lane, and a second one where it holds a low
// surrogate. A path's scalar writer squeezes out the rest.
struct ScalarSlots {
  __m512i unitPairs;
  __mmask32 kept;
  __mmask16 pairs;
};

template <bool Masked>
DORVANE_ALWAYS_INLINE ScalarSlots ToScalarSlots(__m512i v, std::size_t present) noexcept {
  const __mmask16 pairs = _mm512_cmpgt_epu32_mask(v, Splat(0xFFFF));
  const __m512i high = _mm512_add_epi32(_mm512_srli_epi32(v, 10), Splat(0xD7C0));
  const __m512i low = _mm512_or_si512(_mm512_and_si512(_mm512_slli_epi32(v, 16), Splat(0x03FF0000)), Splat(0xDC000000u));
  const __m512i unitPairs = _mm512_mask_mov_epi32(v, pairs, _mm512_or_si512(high, low));
  __mmask32 kept = _mm512_test_epi16_mask(unitPairs, Splat(0xFFFF0000u)) | 0x55555555u;
  if constexpr (Masked) kept &= static_cast<__mmask32>(FirstLanes64(2 * present));
  return {unitPairs, kept, pairs};
}

// Sixteen values of valid text (no surrogate, none above 0x10FFFF): each
// lane's one or two units in two 16-bit slots, the empty second slots of
// single units squeezed out 32-bit-wise (BW and VL have no 16-bit
// compress) and narrowed back. Each half of the lanes stores 32 bytes, which
// its eight values have room for; with `Masked` (the last values, missing
// lanes zero) the stores stop at the units written.
struct ScalarWriterBW {
  template <bool Masked>
  static DORVANE_ALWAYS_INLINE char16_t* Write(__m512i v, char16_t* out, bool& pairsSeen,
                                               std::size_t present = 16) noexcept {
    const ScalarSlots slots = ToScalarSlots<Masked>(v, present);
    const __m512i unitPairs = slots.unitPairs;
    const __mmask32 kept = slots.kept;
    const __m512i firstSlots = _mm512_cvtepu16_epi32(_mm512_castsi512_si256(unitPairs));
    const __m512i secondSlots = _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(unitPairs, 1));
    const unsigned firstKept = static_cast<unsigned>(kept) & 0xFFFF, secondKept = static_cast<unsigned>(kept) >> 16;
    const __m256i firstUnits = _mm512_cvtepi32_epi16(_mm512_maskz_compress_epi32(static_cast<__mmask16>(firstKept), firstSlots));
    const __m256i secondUnits = _mm512_cvtepi32_epi16(_mm512_maskz_compress_epi32(static_cast<__mmask16>(secondKept), secondSlots));
    const unsigned firstWritten = static_cast<unsigned>(std::popcount(firstKept));
    const unsigned secondWritten = static_cast<unsigned>(std::popcount(secondKept));
    if constexpr (Masked) {
      _mm256_mask_storeu_epi16(out, FirstLanes16(firstWritten), firstUnits);
      _mm256_mask_storeu_epi16(out + firstWritten, FirstLanes16(secondWritten), secondUnits);
    } else {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), firstUnits);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + firstWritten), secondUnits);
    }
    pairsSeen = slots.pairs != 0;
    return out + firstWritten + secondWritten;
  }
};

// True when none of the thirty-two values is a surrogate or above 0x10FFFF.
DORVANE_ALWAYS_INLINE bool AllScalarValues(__m512i first, __m512i second) noexcept {
  const __m512i surrogateBits = Splat(0xFFFFF800u);
  return (_mm512_cmpgt_epu32_mask(_mm512_max_epu32(first, second), Splat(0x10FFFF)) |
          _mm512_cmpeq_epi32_mask(_mm512_and_si512(first, surrogateBits), Splat(0xD800)) |
          _mm512_cmpeq_epi32_mask(_mm512_and_si512(second, surrogateBits), Splat(0xD800))) == 0;
}


template <class ScalarWriter>
DORVANE_ALWAYS_INLINE std::size_t ConvertWithAVX512(const void* units, std::size_t count, char16_t* output) noexcept {
  const auto* at = static_cast<const unsigned char*>(units);
  char16_t* out = output;
  const unsigned char* const stepsEnd = at + count / kStepValues * kStepValues * kUnitBytes;
  // The pack works within 128-bit quarters; this puts them back in text order.
  const __m512i quartersInOrder = _mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0);
  constexpr std::size_t kStepBytes = kStepValues * kUnitBytes;
  while (at != stepsEnd) {
    const __m512i first = Load512(at);
    const __m512i second = Load512(at + 64);
    // Most text is below the surrogates: one comparison tells, and only a
    // step that reaches them pays for the full test.
    const bool plain = _mm512_cmpge_epu32_mask(_mm512_max_epu32(first, second), Splat(0xD800)) == 0 ||
                       (NotPlainLanes(first) | NotPlainLanes(second)) == 0;
    if (plain) {
      _mm512_storeu_si512(out, _mm512_permutexvar_epi64(quartersInOrder, _mm512_packus_epi32(first, second)));
      out += kStepValues;
      at += kStepBytes;
      continue;
    }
    // Valid text by its pairs alone, until a step holds none.
    for (bool pairsSeen = true; pairsSeen && at != stepsEnd; at += kStepBytes) {
      const __m512i a = Load512(at), b = Load512(at + 64);
      if (AllScalarValues(a, b)) {
        bool firstPairs, secondPairs;
        out = ScalarWriter::template Write<false>(a, out, firstPairs);
        out = ScalarWriter::template Write<false>(b, out, secondPairs);
        pairsSeen = firstPairs || secondPairs;
      } else {
        out = WriteSixteenMixedValues<false>(a, 0xFFFF, out);
        out = WriteSixteenMixedValues<false>(b, 0xFFFF, out);
      }
    }
  }
  // The last values, sixteen at a time under a lane mask: missing lanes
  // load as zero, and no store goes past the units written.
  for (std::size_t rest = count % kStepValues; rest != 0;) {
    const std::size_t taken = rest < kHalfStepValues ? rest : kHalfStepValues;
    const __mmask16 present = FirstLanes16(taken);
    const __m512i v = _mm512_maskz_loadu_epi32(present, at);
    // Sixteen values have room for whole stores, as in the steps above.
    const bool whole = taken == kHalfStepValues;
    bool pairsSeen;
    if (NotPlainLanes(v) == 0) {
      _mm256_mask_storeu_epi16(out, present, _mm512_cvtepi32_epi16(v));
      out += taken;
    } else if (AllScalarValues(v, v)) {
      out = whole ? ScalarWriter::template Write<false>(v, out, pairsSeen)
                  : ScalarWriter::template Write<true>(v, out, pairsSeen, taken);
    } else {
      out = whole ? WriteSixteenMixedValues<false>(v, present, out) : WriteSixteenMixedValues<true>(v, present, out);
    }
    at += taken * kUnitBytes;
    rest -= taken;
  }
  return Terminate(output, out);
}

}  // namespace
}  // namespace dorvane
