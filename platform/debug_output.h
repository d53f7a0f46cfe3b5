// The debugger output of the host process: one call is one line.
#pragma once

namespace dorvane::platform {

// Hands one zero-terminated line to the debugger output: the library's one
// way out, which the tests' stand-in (tests/seam) can send to a sink instead.
void WriteDebugOutput(const char* line) noexcept;

// The system's write of the line, which WriteDebugOutput makes. On Windows
// this is OutputDebugStringA with the line as it is; elsewhere the line and
// one "\n" go to standard error in a single write.
void WriteSystemDebugOutput(const char* line) noexcept;

}  // namespace dorvane::platform
