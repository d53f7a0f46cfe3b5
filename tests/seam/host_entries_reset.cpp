// Resets the plug-in's cached host entries, made from the host's entry list.
#include "host/host_entries.h"
#include "tests/seam/test_seam.h"

namespace dorvane {

void test_seam::UnbindAllHostEntries() noexcept {
#define DORVANE_UNBIND_ENTRY(name, result, parameters) host::name.Unbind();
  DORVANE_HOST_BOUND_ENTRIES(DORVANE_UNBIND_ENTRY)
#undef DORVANE_UNBIND_ENTRY
}

}  // namespace dorvane
