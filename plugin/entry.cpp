// The library's only export.
#include "platform/export.h"
#include "plugin/startup.h"

// The host calls this once per load, on its loading thread, with the resolver
// for its entry points. Nothing the plug-in does here can stop the host.
extern "C" DORVANE_EXPORT void REALPluginMain(dorvane::HostResolver resolver) {
  try {
    dorvane::RunPluginMain(resolver);
  } catch (...) {
    // RunPluginMain throws nothing; this only keeps the promise at the border.
  }
}
