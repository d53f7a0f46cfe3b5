// The library a DLL needs that the loader cannot find, read from the DLL's
// import table, for the line that says why a plug-in did not load.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace hostsim::platform {

// The first library that `file` imports and that is neither in `folder` (the
// plug-in's own) nor on this process's library search path; nullopt when
// each is found or the file has no import table hostsim can read.
std::optional<std::string> MissingImport(const std::filesystem::path& file, const std::filesystem::path& folder);

}  // namespace hostsim::platform
