// The plug-in's start-up as the host observes it: the interface level it
// reports, the debug switch and load line, and how it binds host entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "hostsim/host.h"
#include "tests/support/plugin_file.h"
#include "tests/support/printers.h"

namespace {

using hostsim::Host;
using hostsim::HostOptions;
using hostsim::support::PluginFile;

constexpr char kLoadLine2019[] = "Loading Dorvane in Xojo 2019.02 and plugin SDK version 13...";

bool IsLoadLine(const std::string& line) { return line.starts_with("Loading Dorvane in Xojo "); }

int LoadLines(const Host& host) {
  auto lines = host.LogLines();
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), IsLoadLine));
}

HostOptions WithDebugSwitch(std::string value, double version = hostsim::kCurrentHostVersion) {
  HostOptions options;
  options.captureLog = true;
  options.version = version;
  options.environment["ZVKDEBUG"] = std::move(value);
  return options;
}

void LoadInto(Host& host) {
  auto failure = host.Load(PluginFile());
  ASSERT_FALSE(failure) << *failure;
}

// --- The interface level for each host version ---

struct LevelCase {
  std::string description;
  std::optional<double> version;  // nullopt: the host has no REALGetRBVersion
  int level = 0;
  friend void PrintTo(const LevelCase& c, std::ostream* out) { *out << c.description; }
};

std::vector<LevelCase> LevelCases() {
  auto below = [](double version) { return std::nextafter(version, 0.0); };
  return {
      {"Current", hostsim::kCurrentHostVersion, 13},
      {"Exactly2013_04", 2013.04, 13},
      {"JustBelow2013_04", below(2013.04), 12},
      {"Exactly2013_03", 2013.03, 12},
      {"JustBelow2013_03", below(2013.03), 11},
      {"Exactly2013_0", 2013.0, 11},
      {"JustBelow2013_0", below(2013.0), 10},
      {"Exactly2012_0", 2012.0, 10},
      {"JustBelow2012_0", below(2012.0), 9},
      {"Old2010", 2010.05, 9},
      {"Zero", 0.0, 9},
      {"NotANumber", std::numeric_limits<double>::quiet_NaN(), 9},
      {"NoVersionEntry", std::nullopt, 9},
  };
}

class InterfaceLevel : public testing::TestWithParam<LevelCase> {};

TEST_P(InterfaceLevel, IsReportedOnceAndStampedIntoEveryRecord) {
  HostOptions options;
  options.captureLog = true;
  options.version = GetParam().version;
  Host host(options);
  LoadInto(host);

  EXPECT_EQ(host.ReportedLevel(), GetParam().level);
  EXPECT_EQ(host.CallsTo("RegisterPluginVersion"),
            (std::vector<hostsim::HostCall>{{"RegisterPluginVersion", {std::to_string(GetParam().level)}}}));
  EXPECT_EQ(host.LookUps("REALGetRBVersion"), 1);
  EXPECT_EQ(host.CallsTo("REALGetRBVersion").size(), GetParam().version ? 1u : 0u);
  ASSERT_FALSE(host.Classes().empty()) << "the registration runs on every host version";
  for (const auto& registered : host.Classes()) EXPECT_EQ(registered.version, GetParam().level) << registered.name;
}

INSTANTIATE_TEST_SUITE_P(HostVersions, InterfaceLevel, testing::ValuesIn(LevelCases()),
                         [](const auto& param) { return param.param.description; });

// --- Hosts that give less ---

TEST(Startup, NullResolverReportsAndLooksUpNothing) {
  HostOptions options = WithDebugSwitch("1");
  options.nullResolver = true;
  Host host(options);
  LoadInto(host);

  EXPECT_EQ(host.ReportedLevel(), std::nullopt);
  EXPECT_EQ(host.LookUpsTotal(), 0);
  EXPECT_TRUE(host.Calls().empty());
  EXPECT_TRUE(host.Classes().empty());
  EXPECT_TRUE(host.LogLines().empty());
}

TEST(Startup, MissingRegisterPluginVersionStillStartsUp) {
  HostOptions options = WithDebugSwitch("1");
  options.missingEntries = {"RegisterPluginVersion"};
  Host host(options);
  LoadInto(host);

  EXPECT_EQ(host.LookUps("RegisterPluginVersion"), 1);
  EXPECT_EQ(host.ReportedLevel(), std::nullopt);
  EXPECT_EQ(host.CallsTo("REALinRuntime").size(), 1u);
  EXPECT_EQ(LoadLines(host), 1);
  EXPECT_FALSE(host.Classes().empty());
}

TEST(Startup, EachLoadIsAFreshPlugin) {
  {
    Host first(WithDebugSwitch("yes"));
    LoadInto(first);
    EXPECT_EQ(LoadLines(first), 1);
  }
  // The switch and the bound entries of the first load must not carry over.
  HostOptions options;
  options.captureLog = true;
  options.version = 2012.5;
  Host second(options);
  LoadInto(second);
  EXPECT_EQ(LoadLines(second), 0);
  EXPECT_EQ(second.ReportedLevel(), 10);
  EXPECT_EQ(second.LookUps("PluginRegisterClass"), 1);
}

// --- The debug switch, seen as the load line ---

struct SwitchCase {
  std::string description;
  std::optional<std::string> value;  // nullopt: ZVKDEBUG unset
  bool on = false;
  friend void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.description; }
};

class DebugSwitch : public testing::TestWithParam<SwitchCase> {};

TEST_P(DebugSwitch, DecidesTheLoadLineAndWhetherREALinRuntimeIsAsked) {
  HostOptions options;
  options.captureLog = true;
  if (GetParam().value) {
    options.environment["ZVKDEBUG"] = *GetParam().value;
  } else {
    options.unsetEnvironment = {"ZVKDEBUG"};
  }
  Host host(options);
  LoadInto(host);

  EXPECT_EQ(LoadLines(host), GetParam().on ? 1 : 0);
  EXPECT_EQ(host.LookUps("REALinRuntime"), GetParam().on ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Values, DebugSwitch,
                         testing::ValuesIn(std::vector<SwitchCase>{
                             {"One", "1", true},
                             {"LowerTrue", "true", true},
                             {"UpperTrue", "TRUE", true},
                             {"CapitalYes", "Yes", true},
                             {"MixedYes", "yEs", true},
                             {"BlankBeforeOne", " 1"},
                             {"BlankAfterOne", "1 "},
                             {"On", "on"},
                             {"Two", "2"},
                             {"Empty", ""},
                             {"Unset", std::nullopt},
                         }),
                         [](const auto& param) { return param.param.description; });

TEST(LoadLine, ExactTextInTheDevelopmentEnvironment) {
  Host host(WithDebugSwitch("1", 2019.02));
  LoadInto(host);

  auto lines = host.LogLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), kLoadLine2019);
  EXPECT_EQ(LoadLines(host), 1);
}

// The host's one-byte flag means true whenever it is not 0.
TEST(LoadLine, NotWrittenInABuiltApplication) {
  for (const hostsim::HostFlag flag : {hostsim::HostFlag{1}, hostsim::HostFlag{2}, hostsim::HostFlag{0x80},
                                       hostsim::HostFlag{0xFF}}) {
    SCOPED_TRACE("REALinRuntime answers " + std::to_string(flag));
    HostOptions options = WithDebugSwitch("1", 2019.02);
    options.inRuntime = true;
    options.runtimeFlag = flag;
    Host host(options);
    LoadInto(host);

    EXPECT_EQ(host.CallsTo("REALinRuntime").size(), 1u);
    EXPECT_EQ(LoadLines(host), 0);
  }
}

TEST(LoadLine, AMissingREALinRuntimeCountsAsTheDevelopmentEnvironment) {
  HostOptions options = WithDebugSwitch("1", 2019.02);
  options.missingEntries = {"REALinRuntime"};
  Host host(options);
  LoadInto(host);

  EXPECT_EQ(host.LookUps("REALinRuntime"), 1);
  EXPECT_EQ(LoadLines(host), 1);
}

// --- Binding of host entries (PluginRegisterClass is used once per class) ---

TEST(EntryBinding, AnEntryPresentIsLookedUpOnceHoweverOftenItIsUsed) {
  Host host;
  LoadInto(host);

  ASSERT_GT(host.CallsTo("PluginRegisterClass").size(), 1u);
  EXPECT_EQ(host.LookUps("PluginRegisterClass"), 1);
}

TEST(EntryBinding, AnEntryMissingAtFirstIsLookedUpOnEachUseUntilPresent) {
  HostOptions options;
  options.captureLog = true;
  options.absentForLookups = {{"PluginRegisterClass", 2}};
  Host host(options);
  LoadInto(host);

  // Three records: the first two find no entry, the third binds it.
  EXPECT_EQ(host.LookUps("PluginRegisterClass"), 3);
  ASSERT_EQ(host.Classes().size(), 1u);
  EXPECT_EQ(host.Classes().front().name, "NSTimeZoneZVK");
}

TEST(EntryBinding, AnEntryThatNeverAppearsIsAskedForEveryUse) {
  HostOptions options;
  options.captureLog = true;
  options.missingEntries = {"PluginRegisterClass"};
  Host host(options);
  LoadInto(host);

  EXPECT_EQ(host.LookUps("PluginRegisterClass"), 3);
  EXPECT_TRUE(host.Classes().empty());
  EXPECT_TRUE(host.CallsTo("PluginRegisterClass").empty());
}

}  // namespace
