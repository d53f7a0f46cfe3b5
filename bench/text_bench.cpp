// The byte scan and the UTF-32 to UTF-16 conversion against plain
// one-at-a-time loops, over a few sizes and kinds of text.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "text/ascii_scan.h"
#include "text/utf32_to_utf16.h"

namespace {

// --- Scalar references: one byte, one value at a time ---

bool ScalarContainsByteAbove7F(const void* bytes, std::size_t count) {
  const auto* at = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < count; ++i) {
    if (at[i] & 0x80) return true;
  }
  return false;
}

std::size_t ScalarConvertUTF32ToUTF16(const void* units, std::size_t count, char16_t* output) {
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

// --- Inputs ---

// Pure ASCII bytes: the scan has to read all of them.
std::vector<unsigned char> AsciiBytes(std::size_t count) {
  std::vector<unsigned char> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>('a' + i % 26);
  return bytes;
}

enum TextKind { kLatinAndCJK = 0, kOneEmojiIn16 = 1 };

std::vector<std::uint32_t> UTF32Text(std::size_t count, int kind) {
  std::vector<std::uint32_t> values(count);
  for (std::size_t i = 0; i < count; ++i) {
    values[i] = i % 3 ? static_cast<std::uint32_t>('a' + i % 26) : 0x4E00 + static_cast<std::uint32_t>(i % 512);
    if (kind == kOneEmojiIn16 && i % 16 == 15) values[i] = 0x1F600;
  }
  return values;
}

// --- Benchmarks ---

template <bool (*Scan)(const void*, std::size_t)>
void BM_ByteScan(benchmark::State& state) {
  const auto bytes = AsciiBytes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    bool found = Scan(bytes.data(), bytes.size());
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

bool FastScan(const void* bytes, std::size_t count) { return dorvane::ContainsByteAbove7F(bytes, count); }

template <std::size_t (*Convert)(const void*, std::size_t, char16_t*)>
void BM_UTF32ToUTF16(benchmark::State& state) {
  const auto values = UTF32Text(static_cast<std::size_t>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<char16_t> output(dorvane::UTF16CapacityForUTF32(values.size()));
  for (auto _ : state) {
    std::size_t written = Convert(values.data(), values.size(), output.data());
    benchmark::DoNotOptimize(written);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

std::size_t FastConvert(const void* units, std::size_t count, char16_t* output) {
  return dorvane::ConvertUTF32ToUTF16(units, count, output);
}

BENCHMARK(BM_ByteScan<FastScan>)->Name("ByteScan/words")->Arg(16)->Arg(199)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_ByteScan<ScalarContainsByteAbove7F>)->Name("ByteScan/scalar")->Arg(16)->Arg(199)->Arg(4096)->Arg(1 << 20);

BENCHMARK(BM_UTF32ToUTF16<FastConvert>)
    ->Name("UTF32ToUTF16/words")
    ->ArgsProduct({{16, 199, 4096, 1 << 18}, {kLatinAndCJK, kOneEmojiIn16}});
BENCHMARK(BM_UTF32ToUTF16<ScalarConvertUTF32ToUTF16>)
    ->Name("UTF32ToUTF16/scalar")
    ->ArgsProduct({{16, 199, 4096, 1 << 18}, {kLatinAndCJK, kOneEmojiIn16}});

}  // namespace

BENCHMARK_MAIN();
