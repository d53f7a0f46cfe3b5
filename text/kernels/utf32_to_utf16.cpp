// The UTF-32 to UTF-16 conversion: its 128-bit baseline and the dispatch to
// the best path the processor supports.
#include "utf32_to_utf16.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "utf32_to_utf16_kernel.h"

namespace dorvane {

namespace {

char16_t* WriteOneValue(std::uint32_t value, char16_t* out) noexcept {
  if (value < 0xD800 || (value > 0xDFFF && value <= 0xFFFF)) {
    *out++ = static_cast<char16_t>(value);
  } else if (value <= 0xDFFF) {
    // A lone surrogate has no meaning in UTF-32: dropped.
  } else if (value <= 0x10FFFF) {
    const std::uint32_t offset = value - 0x10000;
    *out++ = static_cast<char16_t>(0xD800 + (offset >> 10));
    *out++ = static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
  } else {
    *out++ = u'\uFFFD';
  }
  return out;
}

// SSE2 has no byte shuffle, so its mixed blocks go one value at a time;
// every NEON processor shuffles.
std::size_t ConvertUTF32ToUTF16Baseline(const void* units, std::size_t count, char16_t* output) noexcept {
#if DORVANE_SIMD128_SSE2
  constexpr auto writeMixedBlock = &WriteMixedBlockEachValue;
#else
  constexpr auto writeMixedBlock = &WriteMixedBlockShuffled<simd::ShuffleBytes>;
#endif
  char16_t* end = WriteInBlocks<writeMixedBlock>(static_cast<const unsigned char*>(units), count, output);
  return Terminate(output, end);
}

constinit const KernelPath<UTF32ToUTF16Function> kUTF32ToUTF16Paths[] = {
#if DORVANE_SIMD128_SSE2
    {"avx2", CpuFeature::kAVX2, &ConvertUTF32ToUTF16WithAVX2},
    {"ssse3", CpuFeature::kSSSE3, &ConvertUTF32ToUTF16WithSSSE3},
    {"sse2", CpuFeature::kBaseline, &ConvertUTF32ToUTF16Baseline},
#else
    {"neon", CpuFeature::kBaseline, &ConvertUTF32ToUTF16Baseline},
#endif
};

std::size_t ChooseUTF32ToUTF16(const void* units, std::size_t count, char16_t* output) noexcept;

// Starts at the choosing step, so nothing runs at load.
constinit std::atomic<UTF32ToUTF16Function> gUTF32ToUTF16{&ChooseUTF32ToUTF16};

std::size_t ChooseUTF32ToUTF16(const void* units, std::size_t count, char16_t* output) noexcept {
  const UTF32ToUTF16Function chosen = FirstSupportedPath(UTF32ToUTF16Paths());
  // Relaxed: the pointer publishes only code, and every thread that chooses
  // again chooses the same.
  gUTF32ToUTF16.store(chosen, std::memory_order_relaxed);
  return chosen(units, count, output);
}

}  // namespace

DORVANE_NEVER_INLINE char16_t* WriteEachValue(const unsigned char* at, std::size_t count, char16_t* out) noexcept {
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t value;
    std::memcpy(&value, at + i * kUnitBytes, sizeof value);
    out = WriteOneValue(value, out);
  }
  return out;
}

std::span<const KernelPath<UTF32ToUTF16Function>> UTF32ToUTF16Paths() noexcept { return kUTF32ToUTF16Paths; }

std::size_t ConvertUTF32ToUTF16(const void* units, std::size_t count, char16_t* output) noexcept {
  return gUTF32ToUTF16.load(std::memory_order_relaxed)(units, count, output);
}

}  // namespace dorvane
