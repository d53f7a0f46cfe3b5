// A plug-in's own test through hostsim: load it as the host would, call a
// member, and check that the plug-in gave back every host value it took.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <hostsim/host.h>

TEST(Plugin, RaisesForANilArgumentAndLeaksNothing) {
  hostsim::Host host;
  std::optional<std::string> failure = host.Load(PLUGIN);
  ASSERT_FALSE(failure) << *failure;
  EXPECT_EQ(host.ReportedLevel(), 13);

  hostsim::CallOutcome outcome = host.Call("NSCalendarZVK", "dateFromComponents", {hostsim::Nil{}});
  EXPECT_TRUE(std::holds_alternative<hostsim::Nil>(outcome.result)) << outcome.Describe();
  ASSERT_EQ(outcome.raised.size(), 1u) << outcome.Describe();
  EXPECT_EQ(outcome.raised[0].className, "NilObjectException");
  EXPECT_EQ(outcome.raised[0].message, "components is nil");

  hostsim::LeakReport leaks = host.Leaks();
  EXPECT_TRUE(leaks.Clean()) << leaks.lines.front();
}
