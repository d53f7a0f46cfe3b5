// The process environment, set in the C runtime (where the plug-in's getenv
// reads) and in the process block (what child processes inherit).
#include <windows.h>

#include <cstdlib>

#include "hostsim/platform/platform.h"

namespace hostsim::platform {

void SetEnvironmentValue(const std::string& name, const std::optional<std::string>& value) {
  // An empty value removes the variable from the C runtime's copy.
  _putenv_s(name.c_str(), value ? value->c_str() : "");
  SetEnvironmentVariableA(name.c_str(), value ? value->c_str() : nullptr);
}

}  // namespace hostsim::platform
