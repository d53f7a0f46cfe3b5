// The host's own look at the records it was handed: what it could not call
// or read safely, whatever the plug-in itself reported.
#pragma once

#include <string>
#include <vector>

#include "hostsim/records.h"

namespace hostsim::cli {

// One line per finding, beginning "Error: " and ending in "(host)".
std::vector<std::string> CheckRegisteredClass(const RegisteredClass& registered);

}  // namespace hostsim::cli
