// Resets the cached host entry points (used only by the plug-in's unit tests).
#include "host/host_entries.h"

namespace dorvane::host {

void UnbindAllHostEntriesForTesting() noexcept {
  PluginRegisterClass.Unbind();
  REALinRuntime.Unbind();
  REALBuildString.Unbind();
  REALBuildStringWithEncoding.Unbind();
  REALSetStringEncoding.Unbind();
  REALConvertString.Unbind();
  REALUnlockString.Unbind();
  PluginNewInstance.Unbind();
  REALSetPropValueString.Unbind();
  REALSetPropValueInteger.Unbind();
  RuntimeRaiseException.Unbind();
  REALUnlockObject.Unbind();
  RuntimeArrayCreateSingleDimBoundedArray.Unbind();
}

}  // namespace dorvane::host
