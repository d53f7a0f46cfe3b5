// The host's compiler's look at the declarations it was handed: every type
// must be one the host knows or a class registered beside it, no two members
// of a class may share one signature, and every default must be a literal.
#pragma once

#include <string>
#include <vector>

#include "hostsim/records.h"

namespace hostsim::cli {

// One line per finding, beginning "Error: " and ending in "(host)", in the
// order of the classes and their tables. `otherClasses` are classes that
// other plug-ins of the project register (--known-type), which the
// declarations may name as well.
std::vector<std::string> CheckDeclarations(const std::vector<RegisteredClass>& classes,
                                           const std::vector<std::string>& otherClasses);

}  // namespace hostsim::cli
