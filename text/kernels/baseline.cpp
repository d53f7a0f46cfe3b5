// The kernels' baseline paths, in the 128-bit vectors every processor of the
// family has: SSE2 on x86-64, NEON on ARM64.
#include "ascii_scan_kernel.h"
#include "kernel_paths.h"
#include "utf32_to_utf16_kernel.h"

namespace dorvane {

namespace {

simd::Vec128 FourVectors(const unsigned char* at) noexcept {
  using namespace simd;
  return Or(Or(Load(at), Load(at + 16)), Or(Load(at + 32), Load(at + 48)));
}

struct BaselineSteps {
  static constexpr auto NarrowSixteen = &simd::NarrowSixteenIfBelowSurrogates;
#if DORVANE_SIMD128_SSE2
  // SSE2 has no byte shuffle: mixed blocks store each lane's units.
  static constexpr auto WriteFourScalar = &WriteFourScalarValuesEachLane;
  static constexpr auto WriteFour = &WriteFourMixedValuesEachLane;
#else
  static constexpr auto WriteFourScalar = &WriteFourScalarValues<simd::ShuffleBytes>;
  static constexpr auto WriteFour = &WriteFourMixedValues<simd::ShuffleBytes>;
#endif
};

}  // namespace

bool ContainsByteAbove7FBaseline(const void* bytes, std::size_t count) noexcept {
  const auto* at = static_cast<const unsigned char*>(bytes);
  if (count <= 64) return UpTo64HasByteAbove7F(at, count);
  // After the first step the loads are aligned, so none is split across
  // cache lines; the last step overlaps the one before, so no tail is left.
  const unsigned char* const last = at + count - 64;
  if (simd::AnyByteAbove7F(FourVectors(at))) return true;
  at = AlignDown(at + 64, 16);
  for (; at < last; at += 64) {
    if (simd::AnyByteAbove7F(FourVectors(at))) return true;
  }
  return simd::AnyByteAbove7F(FourVectors(last));
}

std::size_t ConvertUTF32ToUTF16Baseline(const void* units, std::size_t count, char16_t* output) noexcept {
  char16_t* end = WriteInBlocks<BaselineSteps>(
      static_cast<const unsigned char*>(units), count, output);
  return Terminate(output, end);
}

}  // namespace dorvane
