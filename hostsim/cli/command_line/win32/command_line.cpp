// The UTF-16 command line through CommandLineToArgvW.
#include "hostsim/cli/command_line/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include "hostsim/platform/win32/system_text.h"

namespace hostsim::cli {

std::vector<std::string> CommandLineWords(int argc, char** argv) {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) return {argv, argv + argc};
  std::vector<std::string> utf8;
  for (int i = 0; i < count; ++i) utf8.push_back(platform::Utf8FromWide(words[i]));
  LocalFree(words);
  return utf8;
}

}  // namespace hostsim::cli
