// Runs one text kernel a given number of times on generated input, so that
// neon_instruction_counts.sh can count the instructions it executes under
// qemu: ours (the entry points) or simdutf's arm64 kernel, on the same input.
//   count_driver scan|utf16 ours|simdutf ascii|cjk|astral25 VALUES RUNS
#include <simdutf.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "text/kernels/ascii_scan.h"
#include "text/kernels/utf32_to_utf16.h"

namespace {

// A fixed generator, so both kernels see the same values on every run.
std::uint32_t Next(std::uint64_t& state) {
  state = state * 6364136223846793005u + 1442695040888963407u;
  return static_cast<std::uint32_t>(state >> 33);
}

std::uint32_t Value(std::string_view kind, std::uint64_t& state) {
  const std::uint32_t ascii = 0x20 + Next(state) % 0x5F;
  const std::uint32_t cjk = 0x4E00 + Next(state) % 0x5200;
  if (kind == "ascii") return ascii;
  if (kind == "cjk") return cjk;
  const std::uint32_t roll = Next(state) % 100;  // astral25: a quarter supplementary, the rest ASCII and CJK
  if (roll < 25) return 0x10000 + Next(state) % 0x100000;
  return roll % 2 ? ascii : cjk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s scan|utf16 ours|simdutf ascii|cjk|astral25 VALUES RUNS\n", argv[0]);
    return 2;
  }
  const std::string_view kernel = argv[1], implementation = argv[2], kind = argv[3];
  const std::size_t count = std::strtoul(argv[4], nullptr, 10);
  const long runs = std::strtol(argv[5], nullptr, 10);
  const simdutf::implementation* arm64 = simdutf::get_available_implementations()["arm64"];
  if (!arm64 || !arm64->supported_by_runtime_system()) {
    std::fprintf(stderr, "simdutf's arm64 kernel is not available here\n");
    return 1;
  }
  const bool ours = implementation == "ours";
  std::uint64_t state = 20240;
  std::size_t answer = 0;
  if (kernel == "scan") {
    std::vector<char> bytes(count);
    for (char& byte : bytes) byte = static_cast<char>(Value("ascii", state));
    for (long run = 0; run < runs; ++run) {
      answer += ours ? dorvane::ContainsByteAbove7F(bytes.data(), count) : !arm64->validate_ascii(bytes.data(), count);
    }
  } else {
    std::vector<std::uint32_t> values(count);
    for (std::uint32_t& value : values) value = Value(kind, state);
    std::vector<char16_t> output(2 * count + 1);
    for (long run = 0; run < runs; ++run) {
      answer += ours ? dorvane::ConvertUTF32ToUTF16(values.data(), count, output.data())
                     : arm64->convert_utf32_to_utf16le(reinterpret_cast<const char32_t*>(values.data()), count,
                                                       output.data());
    }
  }
  std::printf("%zu\n", answer);
  return 0;
}
