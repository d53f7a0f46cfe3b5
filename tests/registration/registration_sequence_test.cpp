// The registration sequence of the real plug-in, loaded by hostsim as the
// host loads it: order, adaptation and the counts each host version is offered.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "hostsim/host.h"
#include "tests/support/plugin_file.h"

namespace {

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

std::vector<std::string> Names(const std::vector<hostsim::RegisteredClass>& classes) {
  std::vector<std::string> names;
  for (const auto& offered : classes) names.push_back(offered.name);
  return names;
}

// Lines of the record guards and checks; the plug-in's other lines are not about records.
std::vector<std::string> RecordLines(const std::vector<std::string>& lines) {
  std::vector<std::string> found;
  for (const auto& line : lines) {
    if (line.starts_with("Error: ") || line.starts_with("Warning: ") ||
        line.find("console-unsafe class") != std::string::npos) {
      found.push_back(line);
    }
  }
  return found;
}

TEST(RegistrationSequence, ThreeClassesInOrderAdaptedAndWithoutFindings) {
  hostsim::HostOptions options;
  options.captureLog = true;
  hostsim::Host host(options);
  ASSERT_EQ(host.Load(hostsim::support::PluginFile()), std::nullopt);

  const auto& classes = host.Classes();
  EXPECT_EQ(Names(classes),
            (std::vector<std::string>{"NSCalendarZVK", "NSDateComponentsZVK", "NSTimeZoneZVK"}));
  for (const auto& offered : classes) {
    SCOPED_TRACE(offered.name);
    EXPECT_EQ(offered.version, 13u);      // the level of a current host, not 15
    EXPECT_EQ(offered.dataSize, 16u);     // 8 as stored, rounded
    EXPECT_EQ(offered.flags, 0x4u);
  }
  EXPECT_EQ(RecordLines(host.LogLines()), std::vector<std::string>{});
}

TEST(RegistrationSequence, HostWithoutPluginRegisterClassGetsNothing) {
  hostsim::HostOptions options;
  options.missingEntries = {"PluginRegisterClass"};
  options.captureLog = true;
  hostsim::Host host(options);
  ASSERT_EQ(host.Load(hostsim::support::PluginFile()), std::nullopt);
  EXPECT_TRUE(host.Classes().empty());
  EXPECT_EQ(host.ReportedLevel(), 13);
  EXPECT_EQ(RecordLines(host.LogLines()), std::vector<std::string>{});
}

struct OfferedCountsCase {
  const char* description;
  double hostVersion;
  std::size_t calendarMethods;
  std::size_t dateComponentsProperties;
};

// Failures name the case, not its bytes.
void PrintTo(const OfferedCountsCase& testCase, std::ostream* out) { *out << testCase.description; }

const OfferedCountsCase kOfferedCountsCases[] = {
    {"JustBefore2019_02", 2019.0199, 15, 21},
    {"At2019_02", 2019.02, 18, 22},
    {"Current", hostsim::kCurrentHostVersion, 18, 22},
    {"NotANumber", kNotANumber, 18, 22},
};

class OfferedCountsTest : public ::testing::TestWithParam<OfferedCountsCase> {};

// A second start-up in one process must offer the same tables, not trim again.
TEST_P(OfferedCountsTest, SameCountsOnEveryStartUp) {
  const OfferedCountsCase& testCase = GetParam();
  hostsim::RegisteredClass fullTimeZone;  // as a current host sees it; one Host at a time
  {
    hostsim::Host current;
    ASSERT_EQ(current.Load(hostsim::support::PluginFile()), std::nullopt);
    ASSERT_EQ(current.Classes().size(), 3u);
    fullTimeZone = current.Classes()[2];
  }

  hostsim::HostOptions options;
  options.version = testCase.hostVersion;
  options.captureLog = true;
  hostsim::Host host(options);
  ASSERT_EQ(host.Load(hostsim::support::PluginFile()), std::nullopt);
  host.StartAgain();

  const auto& classes = host.Classes();
  ASSERT_EQ(classes.size(), 6u);
  for (std::size_t startUp = 0; startUp < 2; ++startUp) {
    SCOPED_TRACE(startUp);
    const auto& calendar = classes[3 * startUp];
    const auto& dateComponents = classes[3 * startUp + 1];
    const auto& timeZone = classes[3 * startUp + 2];
    EXPECT_EQ(calendar.methods.size(), testCase.calendarMethods);
    EXPECT_EQ(dateComponents.properties.size(), testCase.dateComponentsProperties);
    EXPECT_EQ(timeZone.methods.size(), fullTimeZone.methods.size());
    EXPECT_EQ(timeZone.properties.size(), fullTimeZone.properties.size());
    EXPECT_EQ(timeZone.sharedMethods.size(), fullTimeZone.sharedMethods.size());
    EXPECT_EQ(timeZone.sharedProperties.size(), fullTimeZone.sharedProperties.size());
  }
  EXPECT_EQ(RecordLines(host.LogLines()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(HostVersions, OfferedCountsTest, ::testing::ValuesIn(kOfferedCountsCases),
                         [](const auto& instance) { return std::string(instance.param.description); });

}  // namespace
