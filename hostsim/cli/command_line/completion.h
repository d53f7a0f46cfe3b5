// The shell completion scripts of hostsim, written from its table of options
// (OptionSummaries) so that they name exactly the options the tool has; the
// build writes them with hostsim --completion SHELL and installs them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hostsim::cli {

// The script for "bash" or "zsh"; nullopt for any other shell.
std::optional<std::string> CompletionScript(std::string_view shell);

}  // namespace hostsim::cli
