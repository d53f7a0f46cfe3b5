// Every host entry point that the plug-in calls, made from the host's list.
#pragma once

#include "host/host_entry_list.h"
#include "host/host_entry_point.h"

namespace dorvane::host {

// The names the list's rows use for their types.
using ClassRecord = ::REALclassData;
using ::REALarray;
using ::REALobject;
using ::REALstring;

// Looked up by REALPluginMain itself: a function type and a name each.
#define DORVANE_START_ENTRY(name, result, parameters) \
  using name##Function = result(*) parameters;        \
  inline constexpr const char k##name[] = #name;
DORVANE_HOST_START_ENTRIES(DORVANE_START_ENTRY)
#undef DORVANE_START_ENTRY

// The rest, each a HostEntryPoint named after its entry.
#define DORVANE_BOUND_ENTRY(name, result, parameters) \
  inline constinit HostEntryPoint<result parameters> name{#name};
DORVANE_HOST_BOUND_ENTRIES(DORVANE_BOUND_ENTRY)
#undef DORVANE_BOUND_ENTRY

}  // namespace dorvane::host
