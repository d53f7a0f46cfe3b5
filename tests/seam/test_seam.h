// Hooks for the tests and fuzzers that link the plug-in's objects: a stand-in
// for the platform layer that lets them watch and steer it, and a reset of the
// cached host entries. The shipped library is linked without any of this.
#pragma once

#include <cstdint>

namespace dorvane::test_seam {

// While set, every debugger-output line goes to the sink instead.
using DebugLineSink = void (*)(const char* line);
void SetDebugLineSink(DebugLineSink sink) noexcept;

// While set, every request for a global block is shown to the gate first;
// a gate that answers false refuses the block. Null admits every request.
using GlobalBlockGate = bool (*)(std::int64_t bytes);
void SetGlobalBlockGate(GlobalBlockGate gate) noexcept;

// Blocks taken and given back since start, so tests can see each is freed once.
std::int64_t GlobalBlocksOutstanding() noexcept;

// Forgets every cached host entry address, for tests that change hosts inside
// one process.
void UnbindAllHostEntries() noexcept;

}  // namespace dorvane::test_seam
