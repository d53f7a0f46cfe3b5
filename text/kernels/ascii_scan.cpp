// The byte scan: 64 bytes per step in four 128-bit loads folded into one
// test, and on x86-64 processors with AVX2 128 bytes per step.
#include "ascii_scan.h"

#include <atomic>

#include "ascii_scan_kernel.h"

namespace dorvane {

namespace {

simd::Vec128 FourVectors(const unsigned char* at) noexcept {
  using namespace simd;
  return Or(Or(Load(at), Load(at + 16)), Or(Load(at + 32), Load(at + 48)));
}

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

constinit const KernelPath<ByteScanFunction> kByteScanPaths[] = {
#if DORVANE_SIMD128_SSE2
    {"avx2", CpuFeature::kAVX2, &ContainsByteAbove7FWithAVX2},
    {"sse2", CpuFeature::kBaseline, &ContainsByteAbove7FBaseline},
#else
    {"neon", CpuFeature::kBaseline, &ContainsByteAbove7FBaseline},
#endif
};

bool ChooseByteScan(const void* bytes, std::size_t count) noexcept;

// Starts at the choosing step, so nothing runs at load.
constinit std::atomic<ByteScanFunction> gByteScan{&ChooseByteScan};

bool ChooseByteScan(const void* bytes, std::size_t count) noexcept {
  const ByteScanFunction chosen = FirstSupportedPath(ByteScanPaths());
  // Relaxed: the pointer publishes only code, and every thread that chooses
  // again chooses the same.
  gByteScan.store(chosen, std::memory_order_relaxed);
  return chosen(bytes, count);
}

}  // namespace

std::span<const KernelPath<ByteScanFunction>> ByteScanPaths() noexcept { return kByteScanPaths; }

bool ContainsByteAbove7F(const void* bytes, std::size_t count) noexcept {
  if (!bytes) return false;
  // Short runs, the usual text of a message, do not pay for the indirect call.
  if (count <= 64) return UpTo64HasByteAbove7F(static_cast<const unsigned char*>(bytes), count);
  return gByteScan.load(std::memory_order_relaxed)(bytes, count);
}

}  // namespace dorvane
