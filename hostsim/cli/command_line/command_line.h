// The tool's command line as UTF-8 words, whatever form the system hands it in.
#pragma once

#include <string>
#include <vector>

namespace hostsim::cli {

// The arguments, program name first: argv as it is on POSIX; on Windows the
// UTF-16 command line, split as the C runtime splits it and converted to
// UTF-8 (argv there is in the ANSI code page, which cannot hold every name).
std::vector<std::string> CommandLineWords(int argc, char** argv);

}  // namespace hostsim::cli
