// Work buffers from the platform's global memory (GlobalAlloc on Windows).
#pragma once

#include <cstdint>

namespace dorvane::platform {

// A fixed, zero-filled block of `bytes` bytes, or null when refused.
// A request of 0 bytes or fewer takes nothing and yields null.
void* AllocateGlobalBlock(std::int64_t bytes) noexcept;

// Gives a block of AllocateGlobalBlock back; null is ignored.
void FreeGlobalBlock(void* block) noexcept;

}  // namespace dorvane::platform
