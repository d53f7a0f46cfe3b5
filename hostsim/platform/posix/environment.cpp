// The process environment through setenv and unsetenv.
#include <cstdlib>

#include "hostsim/platform/platform.h"

namespace hostsim::platform {

void SetEnvironmentValue(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
}

}  // namespace hostsim::platform
