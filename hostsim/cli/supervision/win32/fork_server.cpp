// Windows has no fork: every child of hostsim starts afresh (RunChild).
#include "hostsim/cli/supervision/fork_server.h"

namespace hostsim::cli {

void ServeChildrenWith(ChildMain /*main*/) {}

void PrepareServedChildren() {}

std::optional<ChildResult> RunServedChild(const std::vector<std::string>& /*arguments*/, double /*timeoutSeconds*/) {
  return std::nullopt;
}

}  // namespace hostsim::cli
