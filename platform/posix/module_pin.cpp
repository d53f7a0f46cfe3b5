// Module pinning: a shared object here is never unloaded while the host runs
// it, so there is nothing to pin.
#include "platform/module_pin.h"

namespace dorvane::platform {

void PinThisModule() noexcept {}

}  // namespace dorvane::platform
