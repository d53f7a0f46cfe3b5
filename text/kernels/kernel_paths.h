// The kernels' paths: one row per instruction set, best first, the baseline
// last. Each kernel takes the first row the processor supports on its first
// call. A new instruction set is one file holding its kernels, one row here
// and its compiler flags in CMakeLists.txt.
//
//   ROW(name, what the processor must have, byte scan, UTF-32 to UTF-16)
//
// A row whose set adds nothing to a kernel names the next row's function
// for it. The names are for tests and the benchmark only
// (kernel_path_names.h): the shipped library does not carry them.
#pragma once

#include <cstddef>
#include <iterator>

#include "ascii_scan.h"
#include "cpu_features.h"
#include "utf32_to_utf16.h"

namespace dorvane {

constexpr ProcessorNeeds X86Needs(std::uint32_t leaf1Ecx, std::uint32_t leaf7Ebx, std::uint32_t leaf7Ecx,
                                  std::uint64_t savedState) {
  return {leaf1Ecx, leaf7Ebx, leaf7Ecx, savedState};
}

#if defined(__x86_64__) || defined(_M_X64)
#define DORVANE_AVX512_BW_VL \
  cpu::kLeaf7EbxAVX2 | cpu::kLeaf7EbxAVX512F | cpu::kLeaf7EbxAVX512BW | cpu::kLeaf7EbxAVX512VL
#define DORVANE_KERNEL_PATHS(ROW)                                                                              \
  ROW(avx512vbmi2,                                                                                             \
      X86Needs(cpu::kLeaf1EcxAVX, DORVANE_AVX512_BW_VL, cpu::kLeaf7EcxAVX512VBMI2,                              \
               cpu::kSavedXmm | cpu::kSavedYmm | cpu::kSavedZmm),                                              \
      ContainsByteAbove7FWithAVX512, ConvertUTF32ToUTF16WithAVX512VBMI2)                                       \
  ROW(avx512, X86Needs(cpu::kLeaf1EcxAVX, DORVANE_AVX512_BW_VL, 0, cpu::kSavedXmm | cpu::kSavedYmm | cpu::kSavedZmm), \
      ContainsByteAbove7FWithAVX512, ConvertUTF32ToUTF16WithAVX512)                                            \
  ROW(avx2, X86Needs(cpu::kLeaf1EcxAVX, cpu::kLeaf7EbxAVX2, 0, cpu::kSavedXmm | cpu::kSavedYmm),                  \
      ContainsByteAbove7FWithAVX2, ConvertUTF32ToUTF16WithAVX2)                                                \
  ROW(sse41, X86Needs(cpu::kLeaf1EcxSSSE3 | cpu::kLeaf1EcxSSE41, 0, 0, 0), ContainsByteAbove7FBaseline,         \
      ConvertUTF32ToUTF16WithSSE41)                                                                            \
  ROW(sse2, ProcessorNeeds{}, ContainsByteAbove7FBaseline, ConvertUTF32ToUTF16Baseline)
#else
#define DORVANE_KERNEL_PATHS(ROW) ROW(neon, ProcessorNeeds{}, ContainsByteAbove7FBaseline, ConvertUTF32ToUTF16Baseline)
#endif

#define DORVANE_DECLARE_PATH_FUNCTIONS(name, needs, scan, convert)         \
  bool scan(const void* bytes, std::size_t count) noexcept;              \
  std::size_t convert(const void* units, std::size_t count, char16_t* output) noexcept;
DORVANE_KERNEL_PATHS(DORVANE_DECLARE_PATH_FUNCTIONS)
#undef DORVANE_DECLARE_PATH_FUNCTIONS

struct KernelPath {
  ProcessorNeeds needs;
  ByteScanFunction scan;
  UTF32ToUTF16Function convert;
};

#define DORVANE_PATH_ROW(name, needs, scan, convert) {needs, &scan, &convert},
inline constexpr KernelPath kKernelPaths[] = {DORVANE_KERNEL_PATHS(DORVANE_PATH_ROW)};
#undef DORVANE_PATH_ROW

static_assert(kKernelPaths[std::size(kKernelPaths) - 1].needs == ProcessorNeeds{},
              "the last path is the baseline, which every processor of the family runs");

// The first row the processor supports; the baseline, which stands last, always is.
inline const KernelPath& FirstSupportedPath() noexcept {
  for (const KernelPath& path : kKernelPaths) {
    if (CpuSupports(path.needs)) return path;
  }
  return kKernelPaths[std::size(kKernelPaths) - 1];
}

}  // namespace dorvane
