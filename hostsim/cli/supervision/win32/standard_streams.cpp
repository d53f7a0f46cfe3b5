// Standard streams through the Win32 handles, byte for byte: no "\n" becomes
// "\r\n" on the way.
#include "hostsim/cli/supervision/standard_streams.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace hostsim::cli {
namespace {

bool WriteAll(DWORD which, const std::string& text) {
  HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  for (std::size_t done = 0; done < text.size();) {
    DWORD put = 0;
    if (!WriteFile(handle, text.data() + done, static_cast<DWORD>(text.size() - done), &put, nullptr) || put == 0)
      return false;
    done += put;
  }
  return true;
}

}  // namespace

void PrepareStandardStreams() {
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE handle = GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
    HANDLE null = CreateFileW(L"NUL", which == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (null != INVALID_HANDLE_VALUE) SetStdHandle(which, null);
  }
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::optional<std::string> WriteStandardOutput(const std::string& text) {
  std::fflush(stdout);
  if (!WriteAll(STD_OUTPUT_HANDLE, text)) return "error " + std::to_string(GetLastError());
  return std::nullopt;
}

void WriteErrorLine(const std::string& line) { WriteAll(STD_ERROR_HANDLE, "hostsim: " + line + "\n"); }

}  // namespace hostsim::cli
