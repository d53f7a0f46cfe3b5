// Loading a plug-in file as the host does, from a private copy.
#pragma once

#include <filesystem>
#include <string>
#include <variant>

#include "hostsim/host.h"

namespace hostsim {

struct LoadedPlugin {
  void* library = nullptr;       // for dlclose
  PluginMain pluginMain = nullptr;
};

// Copies the file to a private temporary file, dlopens the copy (so every
// load is a fresh plug-in with fresh process-wide values, even of a file
// that is loaded already), removes the copy and finds REALPluginMain.
// On failure: one line saying what was wrong.
std::variant<LoadedPlugin, std::string> LoadPluginCopy(const std::filesystem::path& plugin);

}  // namespace hostsim
