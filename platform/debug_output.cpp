// The shipped debugger output: the system's write, with nothing in front of it.
#include "platform/debug_output.h"

namespace dorvane::platform {

void WriteDebugOutput(const char* line) noexcept { WriteSystemDebugOutput(line); }

}  // namespace dorvane::platform
