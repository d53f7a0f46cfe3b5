// The processor's instruction sets and the operating system's saved state,
// compared with what a path needs.
#include "cpu_features.h"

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

// XCR0; only to be asked when CPUID reports OSXSAVE.
std::uint64_t SavedRegisterState() noexcept {
#if defined(_MSC_VER) && !defined(__clang__)
  return _xgetbv(0);
#else
  unsigned eax, edx;
  __asm__("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
  return (static_cast<std::uint64_t>(edx) << 32) | eax;
#endif
}

}  // namespace

bool CpuSupports(const ProcessorNeeds& needs) noexcept {
  if (needs == ProcessorNeeds{}) return true;
  const unsigned ecx = Cpuid(1, 0).ecx;
  if ((ecx & needs.leaf1Ecx) != needs.leaf1Ecx) return false;
  if (needs.leaf7Ebx != 0 || needs.leaf7Ecx != 0) {
    if (Cpuid(0, 0).eax < 7) return false;
    const CpuidRegisters leaf7 = Cpuid(7, 0);
    if ((leaf7.ebx & needs.leaf7Ebx) != needs.leaf7Ebx || (leaf7.ecx & needs.leaf7Ecx) != needs.leaf7Ecx) return false;
  }
  if (needs.savedState != 0) {
    if ((ecx & cpu::kLeaf1EcxOSXSAVE) == 0) return false;
    if ((SavedRegisterState() & needs.savedState) != needs.savedState) return false;
  }
  return true;
}

#else

bool CpuSupports(const ProcessorNeeds& needs) noexcept { return needs == ProcessorNeeds{}; }

#endif

}  // namespace dorvane
