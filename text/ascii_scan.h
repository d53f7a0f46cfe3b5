// Finding bytes outside 7-bit ASCII in a run of bytes.
//
// Contract: `bytes` may have any alignment; a null `bytes` or a count of 0
// holds no byte and yields false. Zero bytes are ordinary bytes here: the
// whole run of `count` bytes is examined.
#pragma once

#include <cstddef>

namespace dorvane {

// True when any of the `count` bytes is 0x80 or above. Examines eight bytes
// per step where the run is long enough.
bool ContainsByteAbove7F(const void* bytes, std::size_t count) noexcept;

}  // namespace dorvane
