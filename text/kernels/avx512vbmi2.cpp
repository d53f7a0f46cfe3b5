// The conversion for x86-64 processors with AVX-512 VBMI2 as well as BW and
// VL: as the AVX-512 path, but mixed text drops the slots it does not keep
// with one 16-bit compress. The scan has nothing to gain from
// VBMI2 and stays the AVX-512 one. This file is built with AVX-512 VBMI2
// enabled; only the dispatch calls into it, after asking the processor and
// the operating system.
#include "kernel_paths.h"

#if defined(__x86_64__) || defined(_M_X64)

#include "avx512_conversion.h"

namespace dorvane {

namespace {

// Sixteen values of any kind: the slots not kept compressed out. Stores 64
// bytes, which sixteen values have room for; with `Masked` (the last values,
// missing lanes zero) the store stops at the units written.
struct SlotWriterVBMI2 {
  template <bool Masked, bool Valid>
  static DORVANE_ALWAYS_INLINE char16_t* Write(__m512i v, char16_t* out, bool& plain,
                                               std::size_t present = 16) noexcept {
    const Slots slots = ToSlots<Masked, Valid>(v, present);
    const __m512i units = _mm512_maskz_compress_epi16(slots.kept, slots.unitPairs);
    const unsigned written = static_cast<unsigned>(std::popcount(static_cast<unsigned>(slots.kept)));
    if constexpr (Masked) {
      _mm512_mask_storeu_epi16(out, static_cast<__mmask32>(FirstLanes64(written)), units);
    } else {
      _mm512_storeu_si512(out, units);
    }
    plain = slots.plain;
    return out + written;
  }
};

}  // namespace

std::size_t ConvertUTF32ToUTF16WithAVX512VBMI2(const void* units, std::size_t count, char16_t* output) noexcept {
  return ConvertWithAVX512<SlotWriterVBMI2>(units, count, output);
}

}  // namespace dorvane

#endif
