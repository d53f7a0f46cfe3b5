// A host whose entries do nothing and answer empty: the floor under the
// plug-in's own cost. It answers the current host version and keeps the
// addresses of the records it is handed, so members can be found.
#pragma once

#include <string_view>

#include "hostsim/records.h"

namespace dorvane::bench {

void* DoNothingResolve(const char* entryName);

// The last record of that name handed to its PluginRegisterClass, or null.
const hostsim::RawClass* DoNothingRegisteredClass(std::string_view name);

}  // namespace dorvane::bench
