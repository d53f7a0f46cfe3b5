// The byte scan and the UTF-32 to UTF-16 conversion, through the entry point
// and each path, beside memcpy of the same bytes, a memchr pass over them,
// ICU's conversion, plain one-at-a-time loops and, where the build has it,
// simdutf's kernel of each vector width.
#include <benchmark/benchmark.h>
#include <unicode/ustring.h>
#if DORVANE_BENCH_HAS_SIMDUTF
#include <simdutf.h>
#endif

#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "text/kernels/ascii_scan.h"
#include "text/kernels/utf32_to_utf16.h"
#include "text/kernels/kernel_path_names.h"

namespace dorvane::bench {

namespace {

// --- Anchors ---

bool PlainLoopScan(const void* bytes, std::size_t count) noexcept {
  const auto* at = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < count; ++i) {
    if (at[i] & 0x80) return true;
  }
  return false;
}

// The scan as it was before the vector kernels: 32 bytes per step in four
// 64-bit words, then words, then bytes.
bool PreviousWordScan(const void* bytes, std::size_t count) noexcept {
  const auto* at = static_cast<const unsigned char*>(bytes);
  const unsigned char* const end = at + count;
  auto word = [](const unsigned char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  };
  constexpr std::uint64_t kTop = 0x8080808080808080u;
  for (; end - at >= 32; at += 32) {
    if ((word(at) | word(at + 8) | word(at + 16) | word(at + 24)) & kTop) return true;
  }
  for (; end - at >= 8; at += 8) {
    if (word(at) & kTop) return true;
  }
  for (; at != end; ++at) {
    if (*at & 0x80) return true;
  }
  return false;
}

bool MemchrPass(const void* bytes, std::size_t count) noexcept { return std::memchr(bytes, 0x80, count) != nullptr; }

std::size_t PlainLoopConversion(const void* units, std::size_t count, char16_t* output) noexcept {
  const auto* at = static_cast<const unsigned char*>(units);
  char16_t* out = output;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t v;
    std::memcpy(&v, at + 4 * i, 4);
    if (v < 0xD800 || (v > 0xDFFF && v <= 0xFFFF)) {
      *out++ = static_cast<char16_t>(v);
    } else if (v <= 0xDFFF) {
    } else if (v <= 0x10FFFF) {
      *out++ = static_cast<char16_t>(0xD800 + ((v - 0x10000) >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + ((v - 0x10000) & 0x3FF));
    } else {
      *out++ = u'\uFFFD';
    }
  }
  *out = 0;
  return static_cast<std::size_t>(out - output);
}

std::size_t ICUConversion(const void* units, std::size_t count, char16_t* output) noexcept {
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF32WithSub(reinterpret_cast<UChar*>(output), static_cast<int32_t>(2 * count + 1), &length,
                        static_cast<const UChar32*>(units), static_cast<int32_t>(count), 0xFFFD, nullptr, &status);
  return static_cast<std::size_t>(length);
}

// memcpy of the conversion's input bytes, as a conversion-shaped function.
std::size_t CopyInput(const void* units, std::size_t count, char16_t* output) noexcept {
  std::memcpy(output, units, 4 * count);
  return count;
}

// --- Inputs ---

constexpr std::size_t kScanSizes[] = {64, 199, 1024, 64 << 10, 4 << 20};
constexpr std::size_t kConversionCounts[] = {16, 256, 16 << 10, 1 << 20};

// Each iteration converts the next slice of a window far longer than what a
// branch predictor learns, so mixed text stays unpredictable: sixteen times
// the slice, at least 32 Ki values (128 KiB, which still fits the
// second-level cache, so short slices are not timed against memory) and at
// most 1 Mi beyond it.
constexpr std::size_t WindowBeyond(std::size_t count) {
  return count < (2u << 10) ? (32u << 10) : count < (64u << 10) ? 16 * count : (1u << 20);
}
constexpr std::size_t kSliceStride = 9973;

struct TextKind {
  const char* name;
  bool valid;  // ICU's conversion is an anchor only for valid text
  std::uint32_t (*value)(std::mt19937& random);
};

std::uint32_t Ascii(std::mt19937& random) { return 0x20 + random() % 0x5F; }
std::uint32_t CJK(std::mt19937& random) { return 0x4E00 + random() % 0x5200; }
std::uint32_t QuarterAstral(std::mt19937& random) {
  const std::uint32_t roll = random() % 100;
  if (roll < 25) return 0x10000 + random() % 0x100000;
  return roll % 2 ? Ascii(random) : CJK(random);
}
std::uint32_t OnePercentInvalid(std::mt19937& random) {
  const std::uint32_t roll = random() % 200;
  if (roll == 0) return 0xD800 + random() % 0x800;   // a lone surrogate
  if (roll == 1) return 0x110000 + random() % 0x1000; // above Unicode
  return roll % 2 ? Ascii(random) : CJK(random);
}

constexpr TextKind kTextKinds[] = {
    {"ascii", true, Ascii},
    {"cjk", true, CJK},
    {"astral25", true, QuarterAstral},
    {"invalid1", false, OnePercentInvalid},
};

constexpr std::size_t kLargestCount = kConversionCounts[std::size(kConversionCounts) - 1];

// One window per kind of text, made on first use and shared by every count.
const std::vector<std::uint32_t>& TextWindow(const TextKind& kind) {
  static std::vector<std::uint32_t> windows[std::size(kTextKinds)];
  std::vector<std::uint32_t>& values = windows[&kind - kTextKinds];
  if (values.empty()) {
    std::mt19937 random(20240);
    values.resize(kLargestCount + WindowBeyond(kLargestCount));
    for (std::uint32_t& v : values) v = kind.value(random);
  }
  return values;
}

// --- Benchmarks ---

// `scan(bytes, size)` over `size` ASCII bytes.
template <class Scan>
void TimeScan(benchmark::State& state, Scan scan, std::size_t size) {
  std::vector<unsigned char> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>('a' + i % 26);
  for (auto _ : state) {
    benchmark::DoNotOptimize(bytes.data());
    bool answer = scan(bytes.data(), size);
    benchmark::DoNotOptimize(answer);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void ScanBenchmark(benchmark::State& state, bool (*scan)(const void*, std::size_t) noexcept, std::size_t size) {
  TimeScan(state, scan, size);
}

// memcpy of the same bytes, into a buffer of their size.
void ScanCopyBenchmark(benchmark::State& state, std::size_t size) {
  std::vector<unsigned char> bytes(size, 'a'), copy(size);
  for (auto _ : state) {
    benchmark::DoNotOptimize(bytes.data());
    std::memcpy(copy.data(), bytes.data(), size);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// `convert(values, count, output)` over the next slice of the kind's window.
template <class Convert>
void TimeConversion(benchmark::State& state, Convert convert, const TextKind* kind, std::size_t count) {
  const std::vector<std::uint32_t>& window = TextWindow(*kind);
  // Room for the largest output, and for the copy of the input bytes.
  std::vector<char16_t> output(2 * count + 2);
  const std::size_t slices = WindowBeyond(count) + 1;
  std::size_t first = 0;
  for (auto _ : state) {
    std::size_t written = convert(window.data() + first, count, output.data());
    benchmark::DoNotOptimize(written);
    benchmark::ClobberMemory();
    first += kSliceStride;  // no division in the timed loop
    if (first >= slices) first -= slices;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

void ConversionBenchmark(benchmark::State& state, UTF32ToUTF16Function convert, const TextKind* kind,
                         std::size_t count) {
  TimeConversion(state, convert, kind, count);
}

std::string Name(const char* kernel, const char* input, const char* implementation, std::size_t size) {
  return std::string(kernel) + "/" + input + "/" + implementation + "/" + std::to_string(size);
}

#if DORVANE_BENCH_HAS_SIMDUTF
// simdutf's kernels by width, and its scalar one, named as the summary sets
// them beside ours.
struct SimdutfKernel {
  const char* simdutfName;
  const char* name;
};
constexpr SimdutfKernel kSimdutfKernels[] = {
    {"icelake", "simdutf-avx512"},
    {"haswell", "simdutf-avx2"},
    {"westmere", "simdutf-sse4"},
    {"arm64", "simdutf-neon"},
    {"fallback", "simdutf-scalar"},  // what simdutf runs on an x86-64 processor without SSE4.2
};

void SimdutfScanBenchmark(benchmark::State& state, const simdutf::implementation* kernels, std::size_t size) {
  TimeScan(state, [kernels](const unsigned char* bytes, std::size_t n) {
    return !kernels->validate_ascii(reinterpret_cast<const char*>(bytes), n);
  }, size);
}

void SimdutfConversionBenchmark(benchmark::State& state, const simdutf::implementation* kernels,
                                const TextKind* kind, std::size_t count) {
  TimeConversion(state, [kernels](const std::uint32_t* values, std::size_t n, char16_t* output) {
    return kernels->convert_utf32_to_utf16le(reinterpret_cast<const char32_t*>(values), n, output);
  }, kind, count);
}

// simdutf's kernels of each width this processor runs; its conversion
// rejects invalid text, so it is measured on valid text only.
void RegisterSimdutfBenchmarks() {
  for (const SimdutfKernel& kernel : kSimdutfKernels) {
    const simdutf::implementation* kernels = simdutf::get_available_implementations()[kernel.simdutfName];
    if (!kernels || !kernels->supported_by_runtime_system()) continue;
    for (std::size_t size : kScanSizes) {
      benchmark::RegisterBenchmark(Name("scan", "ascii", kernel.name, size).c_str(), SimdutfScanBenchmark, kernels,
                                   size);
    }
    for (const TextKind& kind : kTextKinds) {
      if (!kind.valid) continue;
      for (std::size_t count : kConversionCounts) {
        benchmark::RegisterBenchmark(Name("utf16", kind.name, kernel.name, count).c_str(),
                                     SimdutfConversionBenchmark, kernels, &kind, count);
      }
    }
  }
}
#endif

}  // namespace

const char* SimdutfAbsence() {
#if DORVANE_BENCH_HAS_SIMDUTF
  return nullptr;
#else
  return "simdutf 9.1 is not in this build (the bench preset builds it from ../shared/anchors/simdutf-9.1 where that "
         "folder is): its rows are left out";
#endif
}

void RegisterTextKernelBenchmarks() {
  struct NamedScan {
    const char* name;
    ByteScanFunction scan;
  };
  std::vector<NamedScan> scans = {{"entry", &ContainsByteAbove7F}};
  for (const auto& path : ByteScanPaths()) {
    if (CpuSupports(path.needs)) scans.push_back({path.name, path.function});
  }
  scans.insert(scans.end(), {{"memchr", &MemchrPass}, {"loop", &PlainLoopScan}, {"previous", &PreviousWordScan}});
  for (std::size_t size : kScanSizes) {
    for (const NamedScan& scan : scans) {
      benchmark::RegisterBenchmark(Name("scan", "ascii", scan.name, size).c_str(), ScanBenchmark, scan.scan, size);
    }
    benchmark::RegisterBenchmark(Name("scan", "ascii", "memcpy", size).c_str(), ScanCopyBenchmark, size);
  }

  struct NamedConversion {
    const char* name;
    UTF32ToUTF16Function convert;
  };
  std::vector<NamedConversion> conversions = {{"entry", &ConvertUTF32ToUTF16}};
  for (const auto& path : UTF32ToUTF16Paths()) {
    if (CpuSupports(path.needs)) conversions.push_back({path.name, path.function});
  }
  conversions.insert(conversions.end(), {{"memcpy", &CopyInput}, {"loop", &PlainLoopConversion}});
  for (const TextKind& kind : kTextKinds) {
    for (std::size_t count : kConversionCounts) {
      for (const NamedConversion& conversion : conversions) {
        benchmark::RegisterBenchmark(Name("utf16", kind.name, conversion.name, count).c_str(), ConversionBenchmark,
                                     conversion.convert, &kind, count);
      }
      if (kind.valid) {
        benchmark::RegisterBenchmark(Name("utf16", kind.name, "icu", count).c_str(), ConversionBenchmark,
                                     &ICUConversion, &kind, count);
      }
    }
  }
#if DORVANE_BENCH_HAS_SIMDUTF
  RegisterSimdutfBenchmarks();
#endif
}

}  // namespace dorvane::bench
