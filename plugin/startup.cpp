// REALPluginMain's work: settle the host version and interface level, report
// the level, and start the plug-in up.
#include "plugin/startup.h"

#include <cstdlib>

#include "host/host_entries.h"
#include "host/resolver.h"
#include "plugin/log.h"
#include "plugin/plugin_state.h"
#include "plugin/registration.h"
#include "plugin/text_compare.h"

namespace dorvane {

std::int32_t SdkLevelForHostVersion(double version) noexcept {
  if (version >= 2013.04) return 13;
  if (version >= 2013.03) return 12;
  if (version >= 2013.0) return 11;
  if (version >= 2012.0) return 10;
  return 9;  // older, missing (0.0) or not a number
}

bool DebugSwitchIsOn(const char* value) noexcept {
  if (!value) return false;
  return EqualsIgnoringCase(value, "1") || EqualsIgnoringCase(value, "true") ||
         EqualsIgnoringCase(value, "yes");
}

void PluginStartup(const char* pluginName) {
  gpartname = pluginName;
  if (DebugSwitchIsOn(std::getenv("ZVKDEBUG"))) debugEnabled = true;

  // Only the development environment gets the load line; a built application
  // is not even asked while the switch is off.
  if (debugEnabled && !host::REALinRuntime()) {
    DebugLog("Loading %s in Xojo %.2f and plugin SDK version %d...", pluginName, hostVersion,
             static_cast<int>(sdkLevel));
  }

  for (const char* c = pluginName; *c; ++c) {
    if (*c == ' ') DebugMessage("Warning: plugin name containts space character", pluginName);
  }

  RunRegistrationSequence();
}

void RunPluginMain(HostResolver resolver) {
  SetHostResolver(resolver);
  if (resolver) {
    if (auto getVersion =
            reinterpret_cast<host::REALGetRBVersionFunction>(resolver(host::kREALGetRBVersion))) {
      hostVersion = getVersion();
    }
  }
  sdkLevel = SdkLevelForHostVersion(hostVersion);
  if (!resolver) return;

  if (auto registerVersion = reinterpret_cast<host::RegisterPluginVersionFunction>(
          resolver(host::kRegisterPluginVersion))) {
    registerVersion(sdkLevel);
  }
  PluginStartup(kPluginName);
}

}  // namespace dorvane
