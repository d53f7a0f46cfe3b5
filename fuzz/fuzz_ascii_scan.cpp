// Fuzzes each path of ContainsByteAbove7F that this processor runs, and the
// entry point, against a plain byte loop, over arbitrary bytes, lengths and
// alignments.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "text/kernels/ascii_scan.h"
#include "text/kernels/kernel_path_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the misalignment of the run, so the vector loads
  // meet every offset within a 64-byte line.
  const std::size_t offset = data[0] % 64;
  ++data;
  --size;
  // A copy of its own length, so a read past the run is caught.
  std::vector<std::uint8_t> shifted(offset + size);
  if (size) std::memcpy(shifted.data() + offset, data, size);
  const std::uint8_t* const run = shifted.data() + offset;

  bool expected = false;
  for (std::size_t i = 0; i < size; ++i) expected |= (run[i] & 0x80) != 0;

  for (const auto& path : dorvane::ByteScanPaths()) {
    if (dorvane::CpuSupports(path.needs) && path.function(run, size) != expected) std::abort();
  }
  if (dorvane::ContainsByteAbove7F(run, size) != expected) std::abort();
  return 0;
}
