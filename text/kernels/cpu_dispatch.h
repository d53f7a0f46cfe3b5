// Choosing a text kernel's implementation for the processor it runs on.
//
// Each kernel lists its implementations ("paths") best first, the 128-bit
// baseline last. The kernel takes the first path the processor supports on
// its first call and keeps it in an atomic function pointer that starts out
// pointing at the choosing step, so nothing runs at load and any x86-64 can
// load the plug-in. The baseline is SSE2 on x86-64 and NEON on ARM64, which
// every processor of those families has.
#pragma once

#include <span>

namespace dorvane {

enum class CpuFeature {
  kBaseline,  // SSE2 on x86-64, NEON on ARM64
  kSSSE3,     // x86-64 only: byte shuffles
  kAVX2,      // x86-64 only: 256-bit integer vectors, with the wide registers saved by the system
};

// True when the processor, and for AVX2 the operating system, support it.
// Asks the processor each time: callers ask once per kernel.
bool CpuSupports(CpuFeature feature) noexcept;

template <class Function>
struct KernelPath {
  const char* name;  // for tests and the benchmark
  CpuFeature needs;
  Function function;
};

// The first supported path; the baseline, which stands last, always is.
template <class Function>
Function FirstSupportedPath(std::span<const KernelPath<Function>> paths) noexcept {
  for (const KernelPath<Function>& path : paths) {
    if (CpuSupports(path.needs)) return path.function;
  }
  return paths.back().function;
}

}  // namespace dorvane
