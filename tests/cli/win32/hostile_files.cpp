// This system's words and files for the hostile-input tests: Windows.
#include <fstream>
#include <string>

#include "tests/cli/hostile_input.h"

namespace hostsim::cli {

namespace fs = std::filesystem;

// The machine of the "other machine" fixture: not the one these tests run on.
#if defined(__aarch64__)
constexpr const char* kOtherMachine = "x86-64";
constexpr char kOtherMachineCode[] = {'\x64', '\x86'};  // IMAGE_FILE_MACHINE_AMD64
#else
constexpr const char* kOtherMachine = "AArch64 (64-bit Arm)";
constexpr char kOtherMachineCode[] = {'\x64', '\xAA'};  // IMAGE_FILE_MACHINE_ARM64
#endif

// The unload code fails fast: the loader runs a DLL's detach code under a
// handler of its own, which under Wine swallows an access violation.
// The plug-in's diagnostic stream is the debugger output; standard error is
// part of its output.
const SystemWords kSystemWords = {"TMP", "EXCEPTION_ACCESS_VIOLATION", "STATUS_FAIL_FAST_EXCEPTION", kOtherMachine,
                                  "output", "EXCEPTION_STACK_OVERFLOW"};

bool MakeSystemFile(const std::string& name, fs::path& path) {
  if (name == "{arm64}") {
    // The machine field of the PE header, behind the offset at 0x3C.
    fs::copy_file(DORVANE_PLUGIN, path);
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char offset[4] = {};
    file.seekg(0x3C);
    file.read(reinterpret_cast<char*>(offset), 4);
    file.seekp(std::streamoff{offset[0] | offset[1] << 8 | offset[2] << 16} + 4);
    file.write(kOtherMachineCode, 2);
  } else if (name == "{elf}") {
    std::ofstream(path, std::ios::binary) << "\x7F" "ELF\x02\x01\x01" << std::string(200, '\0');
  } else if (name == "{folder}") {
    fs::create_directories(path);
  } else {
    return false;
  }
  return true;
}

}  // namespace hostsim::cli
