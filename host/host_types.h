// The host's opaque handles and the resolver it hands to the plug-in.
#pragma once

#include <cstdint>

// Handles are pointer-sized values that only the host can read; null is nil.
struct REALstringData;
struct REALobjectData;
struct REALarrayData;
using REALstring = REALstringData*;
using REALobject = REALobjectData*;
using REALarray = REALarrayData*;
// What PluginRegisterClass takes: the address of a ClassDefinition, whose bytes
// the host reads. An incomplete type of the host's, like the handles.
struct REALclassData;

namespace dorvane {

struct ClassDefinition;

// Looks a host entry point up by name; null when the host has no such entry.
using HostResolver = void* (*)(const char* entryName);

// The host's one-byte flag: non-zero is true.
using HostFlag = std::uint8_t;

}  // namespace dorvane
