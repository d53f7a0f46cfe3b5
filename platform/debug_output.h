// The debugger output of the host process: one call is one line.
#pragma once

namespace dorvane::platform {

// Hands one zero-terminated line to the debugger output. On Windows this is
// OutputDebugStringA with the line as it is; elsewhere the line and one "\n"
// go to standard error in a single write.
void WriteDebugOutput(const char* line) noexcept;

}  // namespace dorvane::platform
