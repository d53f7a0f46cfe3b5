// Fuzzes each path of ConvertUTF32ToUTF16 that this processor runs, and the
// entry point, against a plain one-value-at-a-time reading of the conversion
// table, over arbitrary values, counts and alignments.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "text/kernels/utf32_to_utf16.h"
#include "text/kernels/kernel_path_names.h"

namespace {

std::size_t ReferenceConversion(const std::vector<std::uint32_t>& values, std::vector<char16_t>& out) {
  out.clear();
  for (std::uint32_t v : values) {
    if (v < 0xD800 || (v > 0xDFFF && v <= 0xFFFF)) {
      out.push_back(static_cast<char16_t>(v));
    } else if (v >= 0xD800 && v <= 0xDFFF) {
      // a surrogate value on its own is dropped
    } else if (v <= 0x10FFFF) {
      out.push_back(static_cast<char16_t>(0xD800 + ((v - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((v - 0x10000) & 0x3FF)));
    } else {
      out.push_back(u'\uFFFD');
    }
  }
  return out.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the misalignment of the input, so the vector loads
  // meet every offset.
  const std::size_t offset = data[0] % 4;
  ++data;
  --size;
  const std::size_t count = size / 4;

  std::vector<std::uint8_t> shifted(offset + size);
  if (size) std::memcpy(shifted.data() + offset, data, size);
  std::vector<std::uint32_t> values(count);
  if (count) std::memcpy(values.data(), data, count * 4);

  std::vector<char16_t> expected;
  const std::size_t expectedCount = ReferenceConversion(values, expected);

  auto check = [&](dorvane::UTF32ToUTF16Function convert) {
    // One unit more than the largest output, to catch a write past the end.
    std::vector<char16_t> output(dorvane::UTF16CapacityForUTF32(count) + 1, u'\x5A5A');
    const std::size_t written = convert(shifted.data() + offset, count, output.data());
    if (written != expectedCount) std::abort();
    if (written && std::memcmp(output.data(), expected.data(), written * sizeof(char16_t)) != 0) std::abort();
    if (output[written] != 0) std::abort();  // the terminating zero unit
    if (output[output.size() - 1] != u'\x5A5A') std::abort();
  };
  for (const auto& path : dorvane::UTF32ToUTF16Paths()) {
    if (dorvane::CpuSupports(path.needs)) check(path.function);
  }
  check(&dorvane::ConvertUTF32ToUTF16);
  return 0;
}
