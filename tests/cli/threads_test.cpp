// --threads end to end: each member of the thread plug-in that fails only on
// many threads at once is found as its kind, naming the calls, with a replay
// that shows it again; the careful member and our plug-in give none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/hostsim_tool.h"
#include "tests/support/text_lines.h"

namespace hostsim::cli {
namespace {

using hostsim::support::Contains;
using hostsim::support::Hostsim;
using nlohmann::json;

}  // namespace
}  // namespace hostsim::cli
