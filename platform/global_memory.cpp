// Global memory blocks: GlobalAlloc/GlobalFree on Windows, the C heap elsewhere.
#include "platform/global_memory.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace dorvane::platform {

void* AllocateGlobalBlock(std::int64_t bytes) noexcept {
  if (bytes <= 0 || static_cast<std::uint64_t>(bytes) > SIZE_MAX) return nullptr;
#if defined(_WIN32)
  return GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, static_cast<SIZE_T>(bytes));
#else
  return std::calloc(1, static_cast<std::size_t>(bytes));
#endif
}

void FreeGlobalBlock(void* block) noexcept {
  if (!block) return;
#if defined(_WIN32)
  GlobalFree(block);
#else
  std::free(block);
#endif
}

}  // namespace dorvane::platform
