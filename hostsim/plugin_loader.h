// Loading a plug-in file as the host does, from a private copy.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>

#include "hostsim/vocabulary.h"

namespace hostsim {

// The largest plug-in file that is copied and loaded; real ones are a few MB.
inline constexpr std::uint64_t kLargestPluginFile = std::uint64_t{1} << 30;

// What a load holds on to besides the library: on POSIX systems the open
// file of a copy in memory, which must outlive the mapping. Opaque to all
// but the system's loader.
enum class KeptCopy : std::intptr_t { kNone = -1 };

struct LoadedPlugin {
  void* library = nullptr;       // for UnloadPluginCopy
  PluginMain pluginMain = nullptr;
  KeptCopy keptCopy = KeptCopy::kNone;  // released after the library is unloaded
};

// The folder for private copies: TMPDIR (made absolute) when set, else /tmp;
// or one line saying why it cannot take them (missing, not a folder).
std::variant<std::filesystem::path, std::string> TemporaryFolder();

// A new private folder inside the temporary folder, for the copies of one
// run; the caller removes it, whatever became of the run.
std::variant<std::filesystem::path, std::string> MakePrivateFolder();

// Copies the file to a private file in `folder` (the temporary folder when
// empty; in memory when that folder does not allow running code), checks the
// copy's ELF headers, dlopens it (so every load is a fresh plug-in with fresh
// process-wide values, even of a file that is loaded already), removes the
// copy's name and finds REALPluginMain. Only a regular file of at most
// kLargestPluginFile bytes that keeps its size while copied is taken.
// On failure: one line saying what was wrong.
std::variant<LoadedPlugin, std::string> LoadPluginCopy(const std::filesystem::path& plugin,
                                                       const std::filesystem::path& folder = {});

// Unloads what LoadPluginCopy loaded (either may be unset).
void UnloadPluginCopy(void* library, KeptCopy keptCopy);

}  // namespace hostsim
