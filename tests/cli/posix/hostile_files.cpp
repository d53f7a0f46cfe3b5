// This system's words and files for the hostile-input tests: POSIX.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "tests/cli/hostile_input.h"

namespace hostsim::cli {

namespace fs = std::filesystem;

// The machine of the "other machine" fixture: not the one these tests run on.
#if defined(__aarch64__)
constexpr const char* kOtherMachine = "x86-64";
#else
constexpr const char* kOtherMachine = "AArch64 (64-bit Arm)";
#endif

// Standard error is the plug-in's diagnostic stream, its "log".
const SystemWords kSystemWords = {"TMPDIR", "SIGSEGV", "SIGSEGV", kOtherMachine, "log", "SIGSEGV"};

bool MakeSystemFile(const std::string& name, fs::path& path) {
  if (name == "{fifo}") {
    mkfifo(path.c_str(), 0600);
  } else if (name == "{socket}") {
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    close(listener);
  } else if (name == "{arm64}") {
    // e_machine: another machine than this one, AArch64 (or x86-64 on AArch64)
    fs::copy_file(DORVANE_PLUGIN, path);
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(18);
    file.write(kOtherMachine == std::string_view("x86-64") ? "\x3E" : "\xB7", 1);
    file.put('\0');
  } else if (name == "{pe}") {
    std::ofstream(path) << "MZ\x90" << std::string(200, '\0');
  } else if (name == "{newline}") {
    path = path.parent_path() / "new\nline.so";  // no such file: the name alone is the case
  } else {
    return false;
  }
  return true;
}

}  // namespace hostsim::cli
