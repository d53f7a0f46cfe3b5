// State of the internal test hooks; null means the platform's own behaviour.
#include "platform/test_seam.h"

#include "platform/test_seam_state.h"

namespace dorvane::platform {

constinit std::atomic<testing::DebugLineSink> gDebugLineSink{nullptr};
constinit std::atomic<testing::GlobalBlockGate> gGlobalBlockGate{nullptr};
constinit std::atomic<std::int64_t> gGlobalBlocksOutstanding{0};

}  // namespace dorvane::platform

namespace dorvane::platform::testing {

void SetDebugLineSink(DebugLineSink sink) noexcept { gDebugLineSink.store(sink); }

void SetGlobalBlockGate(GlobalBlockGate gate) noexcept { gGlobalBlockGate.store(gate); }

std::int64_t GlobalBlocksOutstanding() noexcept { return gGlobalBlocksOutstanding.load(); }

}  // namespace dorvane::platform::testing
