// Global memory blocks: the C heap.
#include <cstdlib>

#include "platform/system_memory.h"

namespace dorvane::platform {

void* AllocateZeroedSystemBlock(std::size_t bytes) noexcept { return std::calloc(1, bytes); }

void FreeSystemBlock(void* block) noexcept { std::free(block); }

}  // namespace dorvane::platform
