// Global memory blocks: the size check every system shares; the allocation
// itself is the system's (posix/, win32/).
#include "platform/global_memory.h"

#include <cstdint>

#include "platform/system_memory.h"

namespace dorvane::platform {

void* AllocateGlobalBlock(std::int64_t bytes) noexcept {
  if (bytes <= 0 || static_cast<std::uint64_t>(bytes) > SIZE_MAX) return nullptr;
  return AllocateZeroedSystemBlock(static_cast<std::size_t>(bytes));
}

void FreeGlobalBlock(void* block) noexcept {
  if (block) FreeSystemBlock(block);
}

}  // namespace dorvane::platform
