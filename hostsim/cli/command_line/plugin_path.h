// The plug-in's path as the tool's children can open it.
#pragma once

#include <string>

namespace hostsim::cli {

// A plug-in named through the tool's own standard input (/dev/stdin,
// /dev/fd/N, /proc/self/fd/N, as `hostsim /dev/stdin < plugin.so` names it)
// is the file behind that descriptor: the workers the tool starts have
// another standard input. Any other path, and one whose descriptor holds no
// regular file (a pipe), comes back as given.
std::string PluginPathForChildren(const std::string& path);

}  // namespace hostsim::cli
