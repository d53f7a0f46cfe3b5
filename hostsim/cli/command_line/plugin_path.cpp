// The plug-in's path as the tool's children can open it.
#include "hostsim/cli/command_line/plugin_path.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace hostsim::cli {

std::string PluginPathForChildren(const std::string& path) {
  for (std::string_view descriptorPath : {"/dev/stdin", "/dev/fd/", "/proc/self/fd/"}) {
    if (!path.starts_with(descriptorPath)) continue;
    std::error_code error;
    std::filesystem::path file = std::filesystem::canonical(path, error);
    if (!error && std::filesystem::is_regular_file(file, error)) return file.string();
  }
  return path;
}

}  // namespace hostsim::cli
