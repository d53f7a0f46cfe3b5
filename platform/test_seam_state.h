// The platform layer's view of the test hooks (see test_seam.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/test_seam.h"

namespace dorvane::platform {

extern constinit std::atomic<testing::DebugLineSink> gDebugLineSink;
extern constinit std::atomic<testing::GlobalBlockGate> gGlobalBlockGate;
extern constinit std::atomic<std::int64_t> gGlobalBlocksOutstanding;

}  // namespace dorvane::platform
