// The library's only export.
#include "host/contained.h"
#include "platform/export.h"
#include "platform/module_pin.h"
#include "plugin/startup.h"

// The host calls this once per load, on its loading thread, with the resolver
// for its entry points. Nothing the plug-in does here can stop the host.
extern "C" DORVANE_EXPORT void REALPluginMain(dorvane::HostResolver resolver) {
  dorvane::platform::PinThisModule();
  // A host entry that throws ends the start-up at that step; the exception,
  // which is the host's own, does not go back into it.
  dorvane::Contained([&] { dorvane::RunPluginMain(resolver); });
}
