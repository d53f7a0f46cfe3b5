// Bounded record mode: the host keeps only the last records, and its counts
// stay exact, for runs too long to keep everything.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "hostsim/host.h"
#include "tests/support/plugin_file.h"

namespace {

using hostsim::Host;

constexpr int kRaises = 10;

TEST(RecordWindow, KeepsTheLastRecordsAndExactCounts) {
  for (std::size_t window : {std::size_t{0}, std::size_t{3}}) {
    SCOPED_TRACE("window " + std::to_string(window));
    hostsim::HostOptions options;
    options.recordWindow = window;
    Host host(options);
    ASSERT_EQ(host.Load(hostsim::support::PluginFile()), std::nullopt);
    host.ClearRecord();
    for (int i = 0; i < kRaises; ++i) {
      std::string error;
      std::optional<hostsim::CallOutcome> outcome = host.CallExpression("NSCalendarZVK.dateFromComponents(nil)", error);
      ASSERT_TRUE(outcome) << error;
      EXPECT_EQ(outcome->raised.size(), window == 0 ? 0u : 1u);  // a call's own raise, while the window holds it
    }
    EXPECT_EQ(host.CallCount("RuntimeRaiseException"), std::uint64_t{kRaises});
    EXPECT_EQ(host.CallCount("REALUnlockObject"), std::uint64_t{kRaises});
    EXPECT_EQ(host.Calls().size(), window);
    EXPECT_EQ(host.RaisedCount(), std::size_t{kRaises});
    EXPECT_EQ(host.RaisedExceptions().size(), window);
    // The host held no exception object past its raise: each went with the plug-in's release.
    EXPECT_TRUE(host.Leaks().Clean()) << testing::PrintToString(host.Leaks().lines);
  }
}

TEST(RecordWindow, UnboundedByDefault) {
  Host host;
  ASSERT_EQ(host.Load(hostsim::support::PluginFile()), std::nullopt);
  host.ClearRecord();
  std::string error;
  for (int i = 0; i < kRaises; ++i) ASSERT_TRUE(host.CallExpression("NSCalendarZVK.dateFromComponents(nil)", error));
  EXPECT_EQ(host.CallsTo("RuntimeRaiseException").size(), std::size_t{kRaises});
  EXPECT_EQ(host.RaisedExceptions().size(), std::size_t{kRaises});
}

}  // namespace
