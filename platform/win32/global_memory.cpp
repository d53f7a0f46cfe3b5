// Global memory blocks: GlobalAlloc/GlobalFree, as the host frees them.
#include <windows.h>

#include "platform/system_memory.h"

namespace dorvane::platform {

void* AllocateZeroedSystemBlock(std::size_t bytes) noexcept {
  return GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, static_cast<SIZE_T>(bytes));
}

void FreeSystemBlock(void* block) noexcept { GlobalFree(block); }

}  // namespace dorvane::platform
