// What a library file says about itself, read before the dynamic loader maps
// it: a file that would fault while being mapped, or that is for another
// machine, is named here instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace hostsim {

// Reads the ELF header and program headers of the open file `fd` of `size`
// bytes. Returns why it cannot be this machine's shared library (not ELF, a
// Windows PE file, another class, byte order or machine, truncated before
// the end of a segment), or nullopt when the loader may try it.
std::optional<std::string> LibraryFileProblem(int fd, std::uint64_t size);

}  // namespace hostsim
