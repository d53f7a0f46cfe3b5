// Finding bytes outside 7-bit ASCII in a run of bytes.
//
// Contract: `bytes` may have any alignment; a null `bytes` or a count of 0
// holds no byte and yields false. Zero bytes are ordinary bytes here: the
// whole run of `count` bytes is examined.
#pragma once

#include <cstddef>

namespace dorvane {

// True when any of the `count` bytes is 0x80 or above. Reads 64 bytes per
// step (128 with AVX2, 256 with AVX-512), and each byte of a short run once.
bool ContainsByteAbove7F(const void* bytes, std::size_t count) noexcept;

// The signature of the scan's paths (kernel_paths.h), each with the same
// answer on every input; `bytes` must not be null.
using ByteScanFunction = bool (*)(const void* bytes, std::size_t count) noexcept;

}  // namespace dorvane
