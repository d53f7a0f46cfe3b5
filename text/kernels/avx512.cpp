// The kernels for x86-64 processors with AVX-512 BW and VL: the byte scan
// 256 bytes per step, the conversion thirty-two plain values per step and
// mixed values sixteen at a time, and the last values of both under lane
// masks, so short text takes no scalar step. This file is built with
// AVX-512 enabled; only the dispatch calls into it, after asking the
// processor and the operating system.
#include "kernel_paths.h"

#if defined(__x86_64__) || defined(_M_X64)

#include "ascii_scan_kernel.h"
#include "avx512_conversion.h"

namespace dorvane {

namespace {

bool AnyByteAbove7F(__m512i bytes) noexcept { return _mm512_movepi8_mask(bytes) != 0; }

__m512i FourVectors(const unsigned char* at) noexcept {
  return _mm512_or_si512(_mm512_or_si512(Load512(at), Load512(at + 64)),
                         _mm512_or_si512(Load512(at + 128), Load512(at + 192)));
}

}  // namespace

bool ContainsByteAbove7FWithAVX512(const void* bytes, std::size_t count) noexcept {
  const auto* at = static_cast<const unsigned char*>(bytes);
  // A masked load reads no byte outside the run, and faults on none.
  if (count <= 64) return AnyByteAbove7F(_mm512_maskz_loadu_epi8(FirstLanes64(count), at));
  if (count <= 256) {
    __m512i folded = _mm512_or_si512(Load512(at), Load512(at + count - 64));
    if (count > 128) folded = _mm512_or_si512(folded, _mm512_or_si512(Load512(at + 64), Load512(at + count - 128)));
    return AnyByteAbove7F(folded);
  }
  // 256 bytes per step with one test. After the first step the loads are
  // aligned to cache lines; the last step overlaps the one before.
  const unsigned char* const last = at + count - 256;
  if (AnyByteAbove7F(FourVectors(at))) return true;
  at = AlignDown(at + 256, 64);
  for (; at < last; at += 256) {
    if (AnyByteAbove7F(FourVectors(at))) return true;
  }
  return AnyByteAbove7F(FourVectors(last));
}

template <bool Masked>
char16_t* WriteSixteenMixedValues(__m512i v, __mmask16 present, char16_t* out) noexcept {
  const __mmask16 pairs = _mm512_cmplt_epu32_mask(_mm512_sub_epi32(v, Splat(0x10000)), Splat(0x100000));
  const __mmask16 dropped =
      static_cast<__mmask16>(_mm512_cmplt_epu32_mask(_mm512_sub_epi32(v, Splat(0xD800)), Splat(0x800)) | ~present);
  const __mmask16 aboveUnicode = _mm512_cmpgt_epu32_mask(v, Splat(0x10FFFF));
  // For v - 0x10000 = w: 0xD800 + (w >> 10) is 0xD7C0 + (v >> 10), and w & 0x3FF is v & 0x3FF.
  const __m512i high = _mm512_add_epi32(_mm512_srli_epi32(v, 10), Splat(0xD7C0));
  const __m512i low = _mm512_or_si512(_mm512_and_si512(_mm512_slli_epi32(v, 16), Splat(0x03FF0000)), Splat(0xDC000000u));
  const __m512i single = _mm512_mask_mov_epi32(v, aboveUnicode, Splat(0xFFFD));
  const __m512i unitPairs = _mm512_mask_mov_epi32(single, pairs, _mm512_or_si512(high, low));

  std::uint32_t rows[4];
  for (unsigned quarter = 0; quarter < 4; ++quarter) {
    rows[quarter] = MixedStepRow(pairs >> 4 * quarter & 0xF, dropped >> 4 * quarter & 0xF);
  }
  __m512i shuffles = _mm512_castsi128_si512(simd::Load(kMixedStepRows.shuffles[rows[0]]));
  shuffles = _mm512_inserti32x4(shuffles, simd::Load(kMixedStepRows.shuffles[rows[1]]), 1);
  shuffles = _mm512_inserti32x4(shuffles, simd::Load(kMixedStepRows.shuffles[rows[2]]), 2);
  shuffles = _mm512_inserti32x4(shuffles, simd::Load(kMixedStepRows.shuffles[rows[3]]), 3);
  const __m512i packed = _mm512_shuffle_epi8(unitPairs, shuffles);
  const __m128i quarters[4] = {_mm512_castsi512_si128(packed), _mm512_extracti32x4_epi32(packed, 1),
                               _mm512_extracti32x4_epi32(packed, 2), _mm512_extracti32x4_epi32(packed, 3)};
  for (unsigned quarter = 0; quarter < 4; ++quarter) {
    const unsigned written = kMixedStepRows.units[rows[quarter]];
    if constexpr (Masked) {
      _mm_mask_storeu_epi16(out, FirstLanes8(written), quarters[quarter]);
    } else {
      simd::Store(out, quarters[quarter]);
    }
    out += written;
  }
  return out;
}

template char16_t* WriteSixteenMixedValues<false>(__m512i, __mmask16, char16_t*) noexcept;
template char16_t* WriteSixteenMixedValues<true>(__m512i, __mmask16, char16_t*) noexcept;

std::size_t ConvertUTF32ToUTF16WithAVX512(const void* units, std::size_t count, char16_t* output) noexcept {
  return ConvertWithAVX512<ScalarWriterBW>(units, count, output);
}

}  // namespace dorvane

#endif
