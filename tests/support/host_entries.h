// The host entries as a plug-in receives them from hostsim's resolver, typed,
// for tests that play the plug-in's side by hand.
#pragma once

#include "hostsim/host.h"
#include "hostsim/linked_plugin.h"

namespace hostsim::support {

using namespace entry_types;  // the type names of the host's entry list

// One typed slot per entry of the host's list, null when the host lacks it.
struct HostEntries {
#define HOSTSIM_ENTRY_SLOT(name, result, parameters) result(*name) parameters = nullptr;
  HOSTSIM_HOST_ENTRIES(HOSTSIM_ENTRY_SLOT)
#undef HOSTSIM_ENTRY_SLOT
};

// Looks every entry up through LinkedPlugin::Resolve (each counts as one look-up);
// an entry the active Host lacks is null.
inline HostEntries ResolveEntries() {
  HostEntries entries;
#define HOSTSIM_RESOLVE_ENTRY(name, result, parameters) \
  entries.name = reinterpret_cast<decltype(entries.name)>(LinkedPlugin::Resolve(#name));
  HOSTSIM_HOST_ENTRIES(HOSTSIM_RESOLVE_ENTRY)
#undef HOSTSIM_RESOLVE_ENTRY
  return entries;
}

}  // namespace hostsim::support
