// Debugger output: OutputDebugStringA, which a debugger (or the host's
// handler) receives as one message per call.
#include "platform/debug_output.h"

#include <windows.h>

namespace dorvane::platform {

void WriteSystemDebugOutput(const char* line) noexcept { OutputDebugStringA(line); }

}  // namespace dorvane::platform
