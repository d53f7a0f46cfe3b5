// The platform layer as the tests link it: the same contract as platform/,
// with the hooks of test_seam.h consulted first. Without a sink, the debugger
// output is the shipped system write (platform/<system>/debug_output.cpp,
// linked in here too), so the tests see exactly what the library writes.
#include <atomic>
#include <cstdlib>

#include "platform/debug_output.h"
#include "platform/global_memory.h"
#include "tests/seam/test_seam.h"

namespace dorvane {

namespace {
constinit std::atomic<test_seam::DebugLineSink> gDebugLineSink{nullptr};
constinit std::atomic<test_seam::GlobalBlockGate> gGlobalBlockGate{nullptr};
constinit std::atomic<std::int64_t> gGlobalBlocksOutstanding{0};
}  // namespace

void test_seam::SetDebugLineSink(DebugLineSink sink) noexcept { gDebugLineSink.store(sink); }

void test_seam::SetGlobalBlockGate(GlobalBlockGate gate) noexcept { gGlobalBlockGate.store(gate); }

std::int64_t test_seam::GlobalBlocksOutstanding() noexcept { return gGlobalBlocksOutstanding.load(); }

void platform::WriteDebugOutput(const char* line) noexcept {
  if (auto sink = gDebugLineSink.load(std::memory_order_relaxed)) {
    sink(line);
    return;
  }
  platform::WriteSystemDebugOutput(line);
}

void* platform::AllocateGlobalBlock(std::int64_t bytes) noexcept {
  if (bytes <= 0) return nullptr;
  auto gate = gGlobalBlockGate.load(std::memory_order_relaxed);
  if (gate && !gate(bytes)) return nullptr;
  void* block = std::calloc(1, static_cast<std::size_t>(bytes));
  if (block) gGlobalBlocksOutstanding.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void platform::FreeGlobalBlock(void* block) noexcept {
  if (!block) return;
  gGlobalBlocksOutstanding.fetch_sub(1, std::memory_order_relaxed);
  std::free(block);
}

}  // namespace dorvane
