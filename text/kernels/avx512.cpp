// The kernels for x86-64 processors with AVX-512 BW and VL: the byte scan
// 256 bytes per step, the conversion thirty-two plain values per step and
// others sixteen at a time, and the last values of both under lane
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

std::size_t ConvertUTF32ToUTF16WithAVX512(const void* units, std::size_t count, char16_t* output) noexcept {
  return ConvertWithAVX512<SlotWriterBW>(units, count, output);
}

}  // namespace dorvane

#endif
