// Where the freshly built plug-in is, for tests built with the PLUGIN option.
#pragma once

#include <filesystem>

namespace hostsim::support {

#ifdef DORVANE_PLUGIN_FILE
inline std::filesystem::path PluginFile() { return DORVANE_PLUGIN_FILE; }
#endif

}  // namespace hostsim::support
