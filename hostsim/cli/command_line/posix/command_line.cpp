// argv is the command line's bytes as they were written.
#include "hostsim/cli/command_line/command_line.h"

namespace hostsim::cli {

std::vector<std::string> CommandLineWords(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace hostsim::cli
