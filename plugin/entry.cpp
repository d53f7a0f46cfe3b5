// The library's only export.
#include "platform/export.h"
#include "platform/module_pin.h"
#include "plugin/startup.h"

// The host calls this once per load, on its loading thread, with the resolver
// for its entry points. Nothing the plug-in does here can stop the host.
extern "C" DORVANE_EXPORT void REALPluginMain(dorvane::HostResolver resolver) {
  dorvane::platform::PinThisModule();
  try {
    dorvane::RunPluginMain(resolver);
  } catch (...) {
    // A host entry threw: the start-up ends at that step, and the exception,
    // which is the host's own, does not go back into it.
  }
}
