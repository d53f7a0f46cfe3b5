// A raise as the host sees it from the loaded plug-in: a member called with a
// nil argument builds its message, raises, and releases everything, with the
// string calls of the host's version.
#include <gtest/gtest.h>

#include "hostsim/host.h"
#include "tests/support/plugin_file.h"
#include "tests/support/printers.h"
#include "tests/text/call_text.h"
#include "tests/text/nil_components_raise.h"

namespace {

using dorvane::testing::CallTexts;

struct LoadedCase {
  std::string description;
  double version;
  friend void PrintTo(const LoadedCase& c, std::ostream* out) { *out << c.description; }
};

class LoadedPluginRaise : public ::testing::TestWithParam<LoadedCase> {};

TEST_P(LoadedPluginRaise, NilArgumentBecomesNilObjectException) {
  const LoadedCase& c = GetParam();
  hostsim::HostOptions options;
  options.version = c.version;
  options.environment["ZVKDEBUG"] = "1";  // no debugging line belongs to a UTF-8 message
  options.captureLog = true;
  hostsim::Host host(options);
  auto failure = host.Load(hostsim::support::PluginFile());
  ASSERT_FALSE(failure) << *failure;
  host.ClearRecord();

  const hostsim::CallOutcome outcome = host.Call("NSCalendarZVK", "dateFromComponents", {hostsim::Nil{}});

  ASSERT_EQ(outcome.raised.size(), 1u);
  EXPECT_EQ(outcome.raised[0].className, "NilObjectException");
  EXPECT_EQ(outcome.raised[0].message, "components is nil");
  EXPECT_EQ(outcome.raised[0].errorNumber, 0);

  const std::vector<std::string> calls = CallTexts(host);
  EXPECT_EQ(calls, dorvane::testing::NilComponentsRaiseCalls(c.version));
  EXPECT_TRUE(host.LogLines().empty()) << ::testing::PrintToString(host.LogLines());
  host.ClearRaisedExceptions();
  EXPECT_TRUE(host.Leaks().Clean()) << ::testing::PrintToString(host.Leaks().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, LoadedPluginRaise,
    ::testing::ValuesIn(std::vector<LoadedCase>{
        {"Current", hostsim::kCurrentHostVersion},
        {"Before2012", 2011.04},
    }),
    [](const ::testing::TestParamInfo<LoadedCase>& row) { return row.param.description; });

}  // namespace
