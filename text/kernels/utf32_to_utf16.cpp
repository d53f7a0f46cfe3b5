// The UTF-32 to UTF-16 conversion's entry point: the best path the
// processor supports, chosen on the first call.
#include "utf32_to_utf16.h"

#include <atomic>

#include "kernel_paths.h"

namespace dorvane {

namespace {

std::size_t ChooseUTF32ToUTF16(const void* units, std::size_t count, char16_t* output) noexcept;

// Starts at the choosing step, so nothing runs at load.
constinit std::atomic<UTF32ToUTF16Function> gUTF32ToUTF16{&ChooseUTF32ToUTF16};

std::size_t ChooseUTF32ToUTF16(const void* units, std::size_t count, char16_t* output) noexcept {
  const UTF32ToUTF16Function chosen = FirstSupportedPath().convert;
  // Relaxed: the pointer publishes only code, and every thread that chooses
  // again chooses the same.
  gUTF32ToUTF16.store(chosen, std::memory_order_relaxed);
  return chosen(units, count, output);
}

}  // namespace

std::size_t ConvertUTF32ToUTF16(const void* units, std::size_t count, char16_t* output) noexcept {
  return gUTF32ToUTF16.load(std::memory_order_relaxed)(units, count, output);
}

}  // namespace dorvane
