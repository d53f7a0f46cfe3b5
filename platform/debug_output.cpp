// Debugger output: OutputDebugStringA on Windows, standard error elsewhere.
#include "platform/debug_output.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/uio.h>
#include <unistd.h>
#endif

namespace dorvane::platform {

void WriteDebugOutput(const char* line) noexcept {
#if defined(_WIN32)
  OutputDebugStringA(line);
#else
  // One writev keeps the line and its terminator together, even when several
  // threads write at once.
  char newline = '\n';
  iovec parts[2] = {{const_cast<char*>(line), std::strlen(line)}, {&newline, 1}};
  ssize_t ignored = writev(STDERR_FILENO, parts, 2);
  (void)ignored;
#endif
}

}  // namespace dorvane::platform
