// What REALPluginMain runs: the interface level, the debug switch and the
// start-up that ends in the registration sequence.
#pragma once

#include <cstdint>

#include "host/host_types.h"

namespace dorvane {

inline constexpr const char kPluginName[] = "Dorvane";

// The interface level 9 to 13 that a host of this version speaks.
std::int32_t SdkLevelForHostVersion(double version) noexcept;

// True for "1", "true" or "yes" in any letter case, untrimmed; false for null.
bool DebugSwitchIsOn(const char* value) noexcept;

// Records the name, reads ZVKDEBUG, writes the load line and the blank
// warnings, then runs the registration sequence. A native exception that a
// host entry throws passes through and ends the start-up there.
void PluginStartup(const char* pluginName);

// The whole of REALPluginMain. A native exception that a host entry throws
// passes through to REALPluginMain, which keeps it from the host.
void RunPluginMain(HostResolver resolver);

}  // namespace dorvane
