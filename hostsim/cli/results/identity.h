// The names a finding, a lint line and a matrix row keep from one run to the
// next: what is found, on which path, at which of an entry's calls, in which
// way; never the place of that call in the run's count, which moves whenever
// the plug-in makes one host call more or less elsewhere. --baseline,
// hostsim merge and the reports compare results by these names.
#pragma once

#include <string>
#include <string_view>

#include "hostsim/cli/results/finding.h"

namespace hostsim::cli {

// "sweep:leaked-handle:NSTimeZoneZVK.Name:REALBuildString#2:missing" for a
// failed host call (the second call of REALBuildString on that path failing
// as missing); "sweep:leaked-handle:load" for a fault the plain run shows;
// "fuzz:crash:Class.member" for a --fuzz finding, one per kind and member.
std::string FindingIdentity(const Finding& finding);

// "lint:" and the line as written: the same line at any version is one.
std::string LintIdentity(std::string_view line);

// "matrix:" and the version the row (or interval) begins at.
std::string MatrixRowIdentity(std::string_view version);

// "new", "known"; "" unmarked.
std::string_view BaselineMarkName(BaselineMark mark);
BaselineMark BaselineMarkNamed(std::string_view name);

}  // namespace hostsim::cli
