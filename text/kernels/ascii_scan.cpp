// The byte scan's entry point: short runs in place, longer ones through the
// best path the processor supports.
#include "ascii_scan.h"

#include <atomic>

#include "ascii_scan_kernel.h"
#include "kernel_paths.h"

namespace dorvane {

namespace {

bool ChooseByteScan(const void* bytes, std::size_t count) noexcept;

// Starts at the choosing step, so nothing runs at load.
constinit std::atomic<ByteScanFunction> gByteScan{&ChooseByteScan};

bool ChooseByteScan(const void* bytes, std::size_t count) noexcept {
  const ByteScanFunction chosen = FirstSupportedPath().scan;
  // Relaxed: the pointer publishes only code, and every thread that chooses
  // again chooses the same.
  gByteScan.store(chosen, std::memory_order_relaxed);
  return chosen(bytes, count);
}

}  // namespace

bool ContainsByteAbove7F(const void* bytes, std::size_t count) noexcept {
  if (!bytes) return false;
  // Short runs, the usual text of a message, do not pay for the indirect call.
  if (count <= 64) return UpTo64HasByteAbove7F(static_cast<const unsigned char*>(bytes), count);
  return gByteScan.load(std::memory_order_relaxed)(bytes, count);
}

}  // namespace dorvane
