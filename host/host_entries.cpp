// Resets the cached host entry points (used only by the plug-in's unit tests).
#include "host/host_entries.h"

namespace dorvane::host {

void UnbindAllHostEntriesForTesting() noexcept {
#define DORVANE_UNBIND_ENTRY(name, result, parameters) name.Unbind();
  DORVANE_HOST_BOUND_ENTRIES(DORVANE_UNBIND_ENTRY)
#undef DORVANE_UNBIND_ENTRY
}

}  // namespace dorvane::host
