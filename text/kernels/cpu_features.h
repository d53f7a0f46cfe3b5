// What a kernel path needs of the processor, and asking the processor.
//
// A path's needs are data: on x86-64 the CPUID feature bits its instructions
// use and the register state (XCR0) the operating system must save for them,
// so a new instruction set needs no new code here. The baseline (SSE2 on
// x86-64, NEON on ARM64) needs nothing: every processor of those families has it.
#pragma once

#include <cstdint>

namespace dorvane {

struct ProcessorNeeds {
  std::uint32_t leaf1Ecx = 0;    // CPUID leaf 1, ECX
  std::uint32_t leaf7Ebx = 0;    // CPUID leaf 7 subleaf 0, EBX
  std::uint32_t leaf7Ecx = 0;    // CPUID leaf 7 subleaf 0, ECX
  std::uint64_t savedState = 0;  // XCR0: the registers the system saves on a switch

  friend constexpr bool operator==(const ProcessorNeeds&, const ProcessorNeeds&) = default;
};

// Asks the processor each time: a kernel asks once, on its first call.
bool CpuSupports(const ProcessorNeeds& needs) noexcept;

namespace cpu {

inline constexpr std::uint32_t kLeaf1EcxSSSE3 = 1u << 9;
inline constexpr std::uint32_t kLeaf1EcxSSE41 = 1u << 19;
inline constexpr std::uint32_t kLeaf1EcxOSXSAVE = 1u << 27;  // xgetbv may be asked
inline constexpr std::uint32_t kLeaf1EcxAVX = 1u << 28;
inline constexpr std::uint32_t kLeaf7EbxAVX2 = 1u << 5;
inline constexpr std::uint32_t kLeaf7EbxAVX512F = 1u << 16;
inline constexpr std::uint32_t kLeaf7EbxAVX512BW = 1u << 30;
inline constexpr std::uint32_t kLeaf7EbxAVX512VL = 1u << 31;
inline constexpr std::uint32_t kLeaf7EcxAVX512VBMI2 = 1u << 6;
inline constexpr std::uint64_t kSavedXmm = 1u << 1;
inline constexpr std::uint64_t kSavedYmm = 1u << 2;
inline constexpr std::uint64_t kSavedZmm = (1u << 5) | (1u << 6) | (1u << 7);  // mask registers, upper halves, zmm16-31

}  // namespace cpu
}  // namespace dorvane
