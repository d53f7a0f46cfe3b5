// Global memory blocks: GlobalAlloc/GlobalFree on Windows, the C heap elsewhere.
#include "platform/global_memory.h"

#include <cstdlib>

#include "platform/test_seam_state.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace dorvane::platform {

namespace {

void* AllocateFromPlatform(std::int64_t bytes) noexcept {
  if (static_cast<std::uint64_t>(bytes) > SIZE_MAX) return nullptr;
#if defined(_WIN32)
  return GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, static_cast<SIZE_T>(bytes));
#else
  return std::calloc(1, static_cast<std::size_t>(bytes));
#endif
}

}  // namespace

void* AllocateGlobalBlock(std::int64_t bytes) noexcept {
  if (bytes <= 0) return nullptr;
  auto gate = gGlobalBlockGate.load(std::memory_order_relaxed);
  if (gate && !gate(bytes)) return nullptr;
  void* block = AllocateFromPlatform(bytes);
  if (block) gGlobalBlocksOutstanding.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void FreeGlobalBlock(void* block) noexcept {
  if (!block) return;
  gGlobalBlocksOutstanding.fetch_sub(1, std::memory_order_relaxed);
#if defined(_WIN32)
  GlobalFree(block);
#else
  std::free(block);
#endif
}

}  // namespace dorvane::platform
