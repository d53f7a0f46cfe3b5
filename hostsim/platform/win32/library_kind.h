// What a file is that the Windows loader refused, in the words the ELF check
// of the POSIX side uses: "a Linux library (ELF)", "built for AArch64 (64-bit
// Arm); this host runs x86-64".
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace hostsim::platform {

// Reads the file's headers; nullopt when it looks like a DLL for this machine
// (the loader's own reason then stands).
std::optional<std::string> LibraryKindProblem(const std::filesystem::path& file);

}  // namespace hostsim::platform
