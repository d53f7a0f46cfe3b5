// The system's allocator behind the global memory blocks: zero-filled blocks
// the host may free with its own call for such blocks.
#pragma once

#include <cstddef>

namespace dorvane::platform {

void* AllocateZeroedSystemBlock(std::size_t bytes) noexcept;
void FreeSystemBlock(void* block) noexcept;

}  // namespace dorvane::platform
