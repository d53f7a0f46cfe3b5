// The 128-bit vectors the text kernels are written in: SSE2 on x86-64 and
// NEON on ARM64, the instruction sets every processor of those families has,
// behind one small set of operations.
//
// Everything here has internal linkage on purpose: the kernel files built for
// wider x86-64 instruction sets include it too, and the linker must never
// take their copy of a helper for the baseline's.
#pragma once

#include <bit>
#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#define DORVANE_SIMD128_SSE2 1
#define DORVANE_SIMD128_NEON 0
#elif defined(__aarch64__) || defined(_M_ARM64)
#if defined(_MSC_VER) && !defined(__clang__)
#include <arm64_neon.h>
#else
#include <arm_neon.h>
#endif
#define DORVANE_SIMD128_SSE2 0
#define DORVANE_SIMD128_NEON 1
#else
#error "the text kernels are written for SSE2 (x86-64) and NEON (ARM64)"
#endif

// The kernels' steps are inlined into each path's loop, so the constants they
// use stay in registers across steps.
// Code that is not hot stays out of line, once, to keep the library small.
#if defined(_MSC_VER) && !defined(__clang__)
#define DORVANE_ALWAYS_INLINE __forceinline
#define DORVANE_NEVER_INLINE __declspec(noinline)
#elif defined(__clang__)
#define DORVANE_ALWAYS_INLINE inline __attribute__((always_inline))
#define DORVANE_NEVER_INLINE __attribute__((noinline))
#else
#define DORVANE_ALWAYS_INLINE inline __attribute__((always_inline))
#define DORVANE_NEVER_INLINE __attribute__((noinline, noclone))
#endif

// The unit pairs below put the first UTF-16 unit in the low half of a lane.
static_assert(std::endian::native == std::endian::little, "the text kernels assume little-endian lanes");

namespace dorvane::simd {
namespace {

#if DORVANE_SIMD128_SSE2

using Vec128 = __m128i;

inline Vec128 Splat32(std::uint32_t value) noexcept { return _mm_set1_epi32(static_cast<int>(value)); }
inline Vec128 Splat16(std::uint16_t value) noexcept { return _mm_set1_epi16(static_cast<short>(value)); }

inline Vec128 Load(const void* at) noexcept { return _mm_loadu_si128(static_cast<const __m128i*>(at)); }
inline void Store(void* at, Vec128 v) noexcept { _mm_storeu_si128(static_cast<__m128i*>(at), v); }
inline Vec128 Or(Vec128 a, Vec128 b) noexcept { return _mm_or_si128(a, b); }

inline bool AnyByteAbove7F(Vec128 bytes) noexcept { return _mm_movemask_epi8(bytes) != 0; }

// Eight 32-bit values below 0x10000 as eight 16-bit units; a lane at or
// above 0x10000 gives an unspecified unit. SSE2 packs only signed values,
// so the values are moved into the signed range by 0x8000 and back.
inline Vec128 NarrowTo16(Vec128 first, Vec128 second) noexcept {
  const Vec128 bias = Splat32(0x8000);
  const Vec128 packed = _mm_packs_epi32(_mm_sub_epi32(first, bias), _mm_sub_epi32(second, bias));
  return _mm_xor_si128(packed, Splat16(0x8000));
}

// Sixteen values at `at` as sixteen units when all are below the surrogates
// (0xD800), as most text is; false otherwise. The test runs on the packed
// units still moved into the signed range, where a value above 0xFFFF has
// saturated to the top; only values with the top bit set (which saturate to
// the bottom) need their own test.
DORVANE_ALWAYS_INLINE bool NarrowSixteenIfBelowSurrogates(const unsigned char* at, Vec128& low, Vec128& high) noexcept {
  const Vec128 a = Load(at), b = Load(at + 16), c = Load(at + 32), d = Load(at + 48);
  const Vec128 bias = Splat32(0x8000);
  const Vec128 lowMoved = _mm_packs_epi32(_mm_sub_epi32(a, bias), _mm_sub_epi32(b, bias));
  const Vec128 highMoved = _mm_packs_epi32(_mm_sub_epi32(c, bias), _mm_sub_epi32(d, bias));
  const Vec128 belowSurrogates = _mm_cmplt_epi16(_mm_max_epi16(lowMoved, highMoved), Splat16(0xD800 - 0x8000));
  const Vec128 signs = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
  low = _mm_xor_si128(lowMoved, Splat16(0x8000));
  high = _mm_xor_si128(highMoved, Splat16(0x8000));
  return _mm_movemask_epi8(belowSurrogates) == 0xFFFF && _mm_movemask_ps(_mm_castsi128_ps(signs)) == 0;
}

// Lanes where a <= x < a + n, for unsigned x: SSE2 compares only signed
// values, so both sides are moved by 2^31.
inline Vec128 LanesInRange(Vec128 x, std::uint32_t first, std::uint32_t count) noexcept {
  const Vec128 offset = _mm_xor_si128(_mm_sub_epi32(x, Splat32(first)), Splat32(0x80000000u));
  return _mm_cmplt_epi32(offset, Splat32(count ^ 0x80000000u));
}

inline Vec128 Select(Vec128 mask, Vec128 ifSet, Vec128 ifClear) noexcept {
  return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

inline unsigned LaneBits(Vec128 mask) noexcept {
  return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(mask)));
}

#else  // NEON

using Vec128 = uint8x16_t;

inline Vec128 Load(const void* at) noexcept { return vld1q_u8(static_cast<const std::uint8_t*>(at)); }
inline void Store(void* at, Vec128 v) noexcept { vst1q_u8(static_cast<std::uint8_t*>(at), v); }
inline Vec128 Or(Vec128 a, Vec128 b) noexcept { return vorrq_u8(a, b); }

inline bool AnyByteAbove7F(Vec128 bytes) noexcept { return vmaxvq_u8(bytes) >= 0x80; }

// Eight 32-bit values below 0x10000 as eight 16-bit units (the low half of
// each lane, in one instruction); a lane at or above 0x10000 gives an
// unspecified unit.
inline Vec128 NarrowTo16(Vec128 first, Vec128 second) noexcept {
  return vreinterpretq_u8_u16(vuzp1q_u16(vreinterpretq_u16_u8(first), vreinterpretq_u16_u8(second)));
}

// Sixteen values at `at` as sixteen units when all are below the surrogates
// (0xD800), as most text is; false otherwise.
DORVANE_ALWAYS_INLINE bool NarrowSixteenIfBelowSurrogates(const unsigned char* at, Vec128& low, Vec128& high) noexcept {
  const Vec128 a = Load(at), b = Load(at + 16), c = Load(at + 32), d = Load(at + 48);
  const uint32x4_t largest = vmaxq_u32(vmaxq_u32(vreinterpretq_u32_u8(a), vreinterpretq_u32_u8(b)),
                                       vmaxq_u32(vreinterpretq_u32_u8(c), vreinterpretq_u32_u8(d)));
  low = NarrowTo16(a, b);
  high = NarrowTo16(c, d);
  return vmaxvq_u32(largest) < 0xD800;
}

inline uint32x4_t LanesInRange(uint32x4_t x, std::uint32_t first, std::uint32_t count) noexcept {
  return vcltq_u32(vsubq_u32(x, vdupq_n_u32(first)), vdupq_n_u32(count));
}

inline unsigned LaneBits(uint32x4_t mask) noexcept {
  constexpr std::uint32_t kLaneBit[4] = {1, 2, 4, 8};
  return vaddvq_u32(vandq_u32(mask, vld1q_u32(kLaneBit)));
}

// Bytes of `bytes` picked by `indices`; an index of 16 or more gives zero.
inline Vec128 ShuffleBytes(Vec128 bytes, Vec128 indices) noexcept { return vqtbl1q_u8(bytes, indices); }

#endif

// Four UTF-32 values, each turned into the UTF-16 units it becomes, and
// which lanes are supplementary (two units) and which are dropped (none).
struct ClassifiedValues {
  Vec128 unitPairs;  // per 32-bit lane: the first unit in the low half, a second in the high half
  unsigned pairs;    // bit i: lane i becomes a surrogate pair
  unsigned dropped;  // bit i: lane i is a lone surrogate and writes nothing
};

// The conversion table applied to four lanes at once: a BMP value stays, a
// value above 0x10FFFF becomes 0xFFFD, a supplementary value becomes its
// pair 0xD800 + (w >> 10), 0xDC00 + (w & 0x3FF) with w = v - 0x10000.
DORVANE_ALWAYS_INLINE ClassifiedValues ClassifyFourValues(Vec128 values) noexcept {
#if DORVANE_SIMD128_SSE2
  const Vec128 v = values;
  const Vec128 supplementary = LanesInRange(v, 0x10000, 0x100000);
  const Vec128 surrogate = LanesInRange(v, 0xD800, 0x800);
  const Vec128 aboveUnicode = _mm_cmpgt_epi32(_mm_xor_si128(v, Splat32(0x80000000u)), Splat32(0x10FFFF ^ 0x80000000u));
  const Vec128 w = _mm_sub_epi32(v, Splat32(0x10000));
  const Vec128 high = _mm_add_epi32(_mm_srli_epi32(w, 10), Splat32(0xD800));
  const Vec128 low = _mm_add_epi32(_mm_and_si128(w, Splat32(0x3FF)), Splat32(0xDC00));
  const Vec128 pair = _mm_or_si128(high, _mm_slli_epi32(low, 16));
  const Vec128 single = Select(aboveUnicode, Splat32(0xFFFD), v);
  return {Select(supplementary, pair, single), LaneBits(supplementary), LaneBits(surrogate)};
#else
  const uint32x4_t v = vreinterpretq_u32_u8(values);
  const uint32x4_t supplementary = LanesInRange(v, 0x10000, 0x100000);
  const uint32x4_t surrogate = LanesInRange(v, 0xD800, 0x800);
  const uint32x4_t aboveUnicode = vcgtq_u32(v, vdupq_n_u32(0x10FFFF));
  const uint32x4_t w = vsubq_u32(v, vdupq_n_u32(0x10000));
  const uint32x4_t high = vaddq_u32(vshrq_n_u32(w, 10), vdupq_n_u32(0xD800));
  const uint32x4_t low = vaddq_u32(vandq_u32(w, vdupq_n_u32(0x3FF)), vdupq_n_u32(0xDC00));
  const uint32x4_t pair = vorrq_u32(high, vshlq_n_u32(low, 16));
  const uint32x4_t single = vbslq_u32(aboveUnicode, vdupq_n_u32(0xFFFD), v);
  return {vreinterpretq_u8_u32(vbslq_u32(supplementary, pair, single)), LaneBits(supplementary),
          LaneBits(surrogate)};
#endif
}

// True when none of the eight values is a surrogate or above 0x10FFFF, as
// in valid text: then ClassifyFourScalarValues serves.
DORVANE_ALWAYS_INLINE bool AllScalarValues(Vec128 first, Vec128 second) noexcept {
#if DORVANE_SIMD128_SSE2
  const Vec128 moved = Splat32(0x80000000u);
  const Vec128 aboveUnicode = _mm_or_si128(_mm_cmpgt_epi32(_mm_xor_si128(first, moved), Splat32(0x10FFFF ^ 0x80000000u)),
                                           _mm_cmpgt_epi32(_mm_xor_si128(second, moved), Splat32(0x10FFFF ^ 0x80000000u)));
  const Vec128 surrogateBits = Splat32(0xFFFFF800u);
  const Vec128 surrogate = _mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(first, surrogateBits), Splat32(0xD800)),
                                        _mm_cmpeq_epi32(_mm_and_si128(second, surrogateBits), Splat32(0xD800)));
  return _mm_movemask_epi8(_mm_or_si128(aboveUnicode, surrogate)) == 0;
#else
  const uint32x4_t a = vreinterpretq_u32_u8(first), b = vreinterpretq_u32_u8(second);
  const uint32x4_t aboveUnicode = vcgtq_u32(vmaxq_u32(a, b), vdupq_n_u32(0x10FFFF));
  const uint32x4_t surrogate = vorrq_u32(vcltq_u32(vsubq_u32(a, vdupq_n_u32(0xD800)), vdupq_n_u32(0x800)),
                                         vcltq_u32(vsubq_u32(b, vdupq_n_u32(0xD800)), vdupq_n_u32(0x800)));
  return vmaxvq_u32(vorrq_u32(aboveUnicode, surrogate)) == 0;
#endif
}

// Four values of valid text (no surrogate, none above 0x10FFFF): only the
// pairs to find, so half the work of ClassifyFourValues.
struct PairedValues {
  Vec128 unitPairs;  // as in ClassifiedValues
  unsigned pairs;    // bit i: lane i becomes a surrogate pair
};

DORVANE_ALWAYS_INLINE PairedValues ClassifyFourScalarValues(Vec128 values) noexcept {
#if DORVANE_SIMD128_SSE2
  const Vec128 v = values;
  const Vec128 supplementary = _mm_cmpgt_epi32(v, Splat32(0xFFFF));  // signed is enough: v <= 0x10FFFF
  // For v - 0x10000 = w: 0xD800 + (w >> 10) is 0xD7C0 + (v >> 10), and w & 0x3FF is v & 0x3FF.
  const Vec128 high = _mm_add_epi32(_mm_srli_epi32(v, 10), Splat32(0xD7C0));
  const Vec128 low = _mm_or_si128(_mm_and_si128(_mm_slli_epi32(v, 16), Splat32(0x03FF0000)), Splat32(0xDC000000u));
  return {Select(supplementary, _mm_or_si128(high, low), v), LaneBits(supplementary)};
#else
  const uint32x4_t v = vreinterpretq_u32_u8(values);
  const uint32x4_t supplementary = vcgtq_u32(v, vdupq_n_u32(0xFFFF));
  const uint32x4_t high = vsraq_n_u32(vdupq_n_u32(0xD7C0), v, 10);
  const uint32x4_t low = vorrq_u32(vandq_u32(v, vdupq_n_u32(0x3FF)), vdupq_n_u32(0xDC00));
  const uint32x4_t pair = vsliq_n_u32(high, low, 16);
  return {vreinterpretq_u8_u32(vbslq_u32(supplementary, pair, v)), LaneBits(supplementary)};
#endif
}

}  // namespace
}  // namespace dorvane::simd
