// The processor's instruction sets, as the kernels' paths need them.
#include "cpu_dispatch.h"

#if defined(__x86_64__) || defined(_M_X64)
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#else
#include <cpuid.h>
#endif
#endif

namespace dorvane {

#if defined(__x86_64__) || defined(_M_X64)

namespace {

struct CpuidRegisters {
  unsigned eax, ebx, ecx, edx;
};

CpuidRegisters Cpuid(unsigned leaf, unsigned subleaf) noexcept {
  CpuidRegisters r{};
#if defined(_MSC_VER) && !defined(__clang__)
  int regs[4];
  __cpuidex(regs, static_cast<int>(leaf), static_cast<int>(subleaf));
  r = {static_cast<unsigned>(regs[0]), static_cast<unsigned>(regs[1]), static_cast<unsigned>(regs[2]),
       static_cast<unsigned>(regs[3])};
#else
  __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
#endif
  return r;
}

// The register state the operating system saves on a switch (XCR0).
unsigned long long SavedRegisterState() noexcept {
#if defined(_MSC_VER) && !defined(__clang__)
  return _xgetbv(0);
#else
  unsigned eax, edx;
  __asm__("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
  return (static_cast<unsigned long long>(edx) << 32) | eax;
#endif
}

constexpr unsigned kLeaf1EcxSSSE3 = 1u << 9;
constexpr unsigned kLeaf1EcxOSXSAVE = 1u << 27;
constexpr unsigned kLeaf1EcxAVX = 1u << 28;
constexpr unsigned kLeaf7EbxAVX2 = 1u << 5;
constexpr unsigned long long kXmmAndYmmState = 0x6;

bool HasAVX2() noexcept {
  if (Cpuid(0, 0).eax < 7) return false;
  const unsigned ecx = Cpuid(1, 0).ecx;
  if ((ecx & (kLeaf1EcxOSXSAVE | kLeaf1EcxAVX)) != (kLeaf1EcxOSXSAVE | kLeaf1EcxAVX)) return false;
  if ((SavedRegisterState() & kXmmAndYmmState) != kXmmAndYmmState) return false;
  return (Cpuid(7, 0).ebx & kLeaf7EbxAVX2) != 0;
}

}  // namespace

bool CpuSupports(CpuFeature feature) noexcept {
  switch (feature) {
    case CpuFeature::kBaseline: return true;
    case CpuFeature::kSSSE3: return (Cpuid(1, 0).ecx & kLeaf1EcxSSSE3) != 0;
    case CpuFeature::kAVX2: return HasAVX2();
  }
  return false;
}

#else

bool CpuSupports(CpuFeature feature) noexcept { return feature == CpuFeature::kBaseline; }

#endif

}  // namespace dorvane
