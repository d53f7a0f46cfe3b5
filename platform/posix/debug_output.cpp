// Debugger output: standard error, one line per call.
#include "platform/debug_output.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cstring>

namespace dorvane::platform {

void WriteSystemDebugOutput(const char* line) noexcept {
  // One writev keeps the line and its terminator together, even when several
  // threads write at once.
  char newline = '\n';
  iovec parts[2] = {{const_cast<char*>(line), std::strlen(line)}, {&newline, 1}};
  ssize_t ignored = writev(STDERR_FILENO, parts, 2);
  (void)ignored;
}

}  // namespace dorvane::platform
