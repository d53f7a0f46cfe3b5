// Internal hooks for the plug-in's own unit tests, which link the plug-in's
// objects directly. Nothing here is exported from the library.
#pragma once

#include <cstdint>

namespace dorvane::platform::testing {

// While set, every debugger-output line goes to the sink instead.
using DebugLineSink = void (*)(const char* line);
void SetDebugLineSink(DebugLineSink sink) noexcept;

// While set, every request for a global block is shown to the gate first;
// a gate that answers false refuses the block. Null admits every request.
using GlobalBlockGate = bool (*)(std::int64_t bytes);
void SetGlobalBlockGate(GlobalBlockGate gate) noexcept;

// Blocks taken and given back since start, so tests can see each is freed once.
std::int64_t GlobalBlocksOutstanding() noexcept;

}  // namespace dorvane::platform::testing
