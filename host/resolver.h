// The resolver that the host handed to REALPluginMain.
#pragma once

#include "host/host_types.h"

namespace dorvane {

// Stored by REALPluginMain before anything asks for an entry point.
void SetHostResolver(HostResolver resolver) noexcept;

// The address of the named host function, or null when there is no resolver
// or the host has no such entry.
void* ResolveHostEntry(const char* entryName) noexcept;

}  // namespace dorvane
