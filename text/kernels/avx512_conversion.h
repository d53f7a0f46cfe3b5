// The AVX-512 conversion's steps, shared by its BW/VL path (avx512.cpp) and
// its VBMI2 path (avx512vbmi2.cpp), which differ in how mixed text drops the
// slots it does not keep. Include only from files built for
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

namespace {

inline __m512i Load512(const unsigned char* at) noexcept { return _mm512_loadu_si512(at); }

inline __m512i Splat(std::uint32_t value) noexcept { return _mm512_set1_epi32(static_cast<int>(value)); }

// The first `count` lanes of 64 (count at most 64).
inline __mmask64 FirstLanes64(std::size_t count) noexcept { return count >= 64 ? ~__mmask64{0} : (__mmask64{1} << count) - 1; }
inline __mmask16 FirstLanes16(std::size_t count) noexcept { return static_cast<__mmask16>((1u << count) - 1); }

constexpr std::size_t kStepValues = 32;
constexpr std::size_t kHalfStepValues = 16;

// Lanes whose value is above 0xFFFF or a surrogate: all but plain BMP values.
DORVANE_ALWAYS_INLINE __mmask16 NotPlainLanes(__m512i v) noexcept {
  return _mm512_cmpgt_epu32_mask(v, Splat(0xFFFF)) |
         _mm512_cmpeq_epi32_mask(_mm512_and_si512(v, Splat(0xFFFFF800u)), Splat(0xD800));
}

// Sixteen values of any kind as 32 16-bit slots, each lane's first unit
// and its second (zero for a single unit), and the slots to keep: a second
// slot where it holds a low surrogate (the lane became a pair), a first slot
// unless the lane is a lone surrogate (dropped) or missing. A path's writer
// squeezes out the rest; no table is needed.
struct Slots {
  __m512i unitPairs;
  __mmask32 kept;
  bool plain;  // every lane a plain BMP value: the next step may be plain again
};

// `Valid` (no surrogate, none above 0x10FFFF, as simd::AllScalarValues
// tells for the 128-bit paths) leaves out the tests valid text cannot fail.
template <bool Masked, bool Valid>
DORVANE_ALWAYS_INLINE Slots ToSlots(__m512i v, std::size_t present) noexcept {
  // For v - 0x10000 = w: 0xD800 + (w >> 10) is 0xD7C0 + (v >> 10), and w & 0x3FF is v & 0x3FF.
  const __m512i high = _mm512_add_epi32(_mm512_srli_epi32(v, 10), Splat(0xD7C0));
  const __m512i low = _mm512_or_si512(_mm512_and_si512(_mm512_slli_epi32(v, 16), Splat(0x03FF0000)), Splat(0xDC000000u));
  constexpr unsigned kFirstSlots = 0x55555555u;
  __mmask16 pairs, aboveUnicode = 0;
  __m512i single = v;
  if constexpr (Valid) {
    pairs = _mm512_cmpgt_epu32_mask(v, Splat(0xFFFF));
  } else {
    pairs = _mm512_cmplt_epu32_mask(_mm512_sub_epi32(v, Splat(0x10000)), Splat(0x100000));
    aboveUnicode = _mm512_cmpgt_epu32_mask(v, Splat(0x10FFFF));
    single = _mm512_mask_mov_epi32(v, aboveUnicode, Splat(0xFFFD));
  }
  const __m512i unitPairs = _mm512_mask_mov_epi32(single, pairs, _mm512_or_si512(high, low));
  const unsigned secondKept = _mm512_test_epi16_mask(unitPairs, Splat(0xFFFF0000u));
  unsigned dropped = 0;
  if constexpr (!Valid) {
    const unsigned surrogateFirst =
        _mm512_cmpeq_epi16_mask(_mm512_and_si512(unitPairs, Splat(0xF800)), Splat(0xD800)) & kFirstSlots;
    dropped = surrogateFirst & ~(secondKept >> 1);
  }
  unsigned kept = secondKept | (kFirstSlots & ~dropped);
  if constexpr (Masked) kept &= static_cast<unsigned>(FirstLanes64(2 * present));
  return {unitPairs, static_cast<__mmask32>(kept), (pairs | aboveUnicode | dropped) == 0};
}

// True when none of the thirty-two values is a surrogate or above 0x10FFFF.
DORVANE_ALWAYS_INLINE bool AllScalarValues(__m512i first, __m512i second) noexcept {
  const __m512i surrogateBits = Splat(0xFFFFF800u);
  return (_mm512_cmpgt_epu32_mask(_mm512_max_epu32(first, second), Splat(0x10FFFF)) |
          _mm512_cmpeq_epi32_mask(_mm512_and_si512(first, surrogateBits), Splat(0xD800)) |
          _mm512_cmpeq_epi32_mask(_mm512_and_si512(second, surrogateBits), Splat(0xD800))) == 0;
}

// Sixteen values of any kind: the slots not kept squeezed out 32-bit-wise
// (BW and VL have no 16-bit compress) and narrowed back. Each half of the lanes stores 32 bytes, which
// its eight values have room for; with `Masked` (the last values, missing
// lanes zero) the stores stop at the units written.
struct SlotWriterBW {
  template <bool Masked, bool Valid>
  static DORVANE_ALWAYS_INLINE char16_t* Write(__m512i v, char16_t* out, bool& plain,
                                               std::size_t present = 16) noexcept {
    const Slots slots = ToSlots<Masked, Valid>(v, present);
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
    plain = slots.plain;
    return out + firstWritten + secondWritten;
  }
};

template <class SlotWriter>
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
    // Text of any kind, slot by slot, until a step is plain again; valid
    // text (the usual case) by the shorter test.
    for (bool plainAgain = false; !plainAgain && at != stepsEnd; at += kStepBytes) {
      const __m512i a = Load512(at), b = Load512(at + 64);
      bool firstPlain, secondPlain;
      if (AllScalarValues(a, b)) {
        out = SlotWriter::template Write<false, true>(a, out, firstPlain);
        out = SlotWriter::template Write<false, true>(b, out, secondPlain);
      } else {
        out = SlotWriter::template Write<false, false>(a, out, firstPlain);
        out = SlotWriter::template Write<false, false>(b, out, secondPlain);
      }
      plainAgain = firstPlain && secondPlain;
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
    bool plain;
    if (NotPlainLanes(v) == 0) {
      _mm256_mask_storeu_epi16(out, present, _mm512_cvtepi32_epi16(v));
      out += taken;
    } else {
      out = whole ? SlotWriter::template Write<false, false>(v, out, plain)
                  : SlotWriter::template Write<true, false>(v, out, plain, taken);
    }
    at += taken * kUnitBytes;
    rest -= taken;
  }
  return Terminate(output, out);
}

}  // namespace
}  // namespace dorvane
