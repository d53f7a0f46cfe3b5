// --matrix and --lint find the plug-in's own version thresholds: the rows of
// a search are the intervals of host versions that see the same, and
// --versions gives a fixed set instead.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/cli/supervision/child_process.h"
#include "hostsim/cli/modes/version_search.h"
#include "tests/support/hostsim_tool.h"
#include "tests/support/text_lines.h"

namespace hostsim::cli {
namespace {

using hostsim::support::Contains;
using hostsim::support::Lines;
using nlohmann::json;

using hostsim::support::Hostsim;

struct Row {
  std::string from, below, level, calendar, dateComponents;
};

std::vector<Row> SearchedRows(const std::string& plugin) {
  ChildResult run = Hostsim({"--matrix", plugin});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  std::vector<Row> rows;
  for (const std::string& line : Lines(run.standardOutput)) {
    std::istringstream cells(line);
    Row row;
    cells >> row.from >> row.below >> row.level >> row.calendar >> row.dateComponents;
    if (!row.from.empty() && (std::isdigit(static_cast<unsigned char>(row.from[0])) || row.from == "none" ||
                              row.from == "nan")) {
      rows.push_back(row);
    }
  }
  return rows;
}

// The thresholds the registration and start-up tests pin, each where what
// the host sees changes: the interface level at 2012.0, 2013.0, 2013.03 and
// 2013.04, the members for older hosts at 2019.02, the flag rewrite at
// 2020.02. (2010.029 changes only flags that none of the three classes has.)
TEST(VersionSearch, FindsExactlyThePluginsThresholds) {
  std::vector<Row> rows = SearchedRows(DORVANE_PLUGIN);
  std::vector<std::string> found;
  for (const Row& row : rows) found.push_back(row.from + " " + row.below + " " + row.level + " " + row.calendar +
                                              " " + row.dateComponents);
  EXPECT_EQ(found, (std::vector<std::string>{
                       "none - 9 1/15/19/13 21/4/1/0",
                       "nan - 9 1/18/19/13 22/4/1/0",
                       "2000.0 2012.0 9 1/15/19/13 21/4/1/0",
                       "2012.0 2013.0 10 1/15/19/13 21/4/1/0",
                       "2013.0 2013.03 11 1/15/19/13 21/4/1/0",
                       "2013.03 2013.04 12 1/15/19/13 21/4/1/0",
                       "2013.04 2019.02 13 1/15/19/13 21/4/1/0",
                       "2019.02 2020.02 13 1/18/19/13 22/4/1/0",
                       "2020.02 - 13 1/18/19/13 22/4/1/0",
                   }));
}

// The search compares what each version saw, the plug-in's lines among it,
// which need not be UTF-8: it finds the one interval and names the line.
// The search loads every sample of a plug-in that asks the host its version,
// so a change between the first sample and the current host that comes and
// goes is found; one that never asks sees one numbered interval.
TEST(VersionSearch, FindsWhatOnlySomeYearsSeeAndOneIntervalWhereNoVersionIsAsked) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"note-in-2010-and-2011", {"none", "nan", "2000.0 below 2010.0", "2010.0 below 2012.0", "2012.0"}},
      {"", {"none", "nan", "2000.0"}},
  };
  for (const auto& [mode, expected] : cases) {
    ChildResult run = Hostsim({"--json", "--matrix", "--env", "HOSTILE_AT_LOAD=" + mode, HOSTILE_PLUGIN});
    ASSERT_EQ(run.exitStatus, 0) << mode << ": " << run.standardError;
    const json document = json::parse(run.standardOutput);
    std::vector<std::string> found;
    for (const json& row : document["matrix"]) {
      found.push_back(row["version"].get<std::string>() +
                      (row.contains("below") && row["below"].is_string() ? " below " + row["below"].get<std::string>()
                                                                        : ""));
    }
    EXPECT_EQ(found, expected) << mode;
  }
}

TEST(VersionSearch, ComparesLinesThatAreNoUtf8) {
  ChildResult run = Hostsim({"--lint", "--env", "HOSTILE_AT_LOAD=markup", HOSTILE_PLUGIN});
  EXPECT_EQ(run.exitStatus, 1) << run.standardError;  // its "Error: " line
  EXPECT_TRUE(Contains(run.standardOutput, "\xff\xfe")) << run.standardOutput;
  EXPECT_TRUE(Contains(run.standardOutput, "Error: <script>")) << run.standardOutput;
}

TEST(VersionSearch, TakesAVersionThatFailsForAChangeToo) {
#ifndef CRASHES_ON_OLD_HOSTS_PLUGIN
  GTEST_SKIP() << "the fixture that crashes on old hosts is built where the tool runs directly";
#else
  ChildResult run = Hostsim({"--json", "--matrix", CRASHES_ON_OLD_HOSTS_PLUGIN});
  ASSERT_EQ(run.exitStatus, 3) << run.standardError;  // the crashed rows fail the run with their status
  json rows = json::parse(run.standardOutput)["matrix"];
  std::vector<std::string> found;
  for (const json& row : rows) {
    found.push_back(row["version"].get<std::string>() + (row.contains("failure") ? " failed" : " loaded") +
                    (row.contains("below") && row["below"].is_string() ? " below " + row["below"].get<std::string>()
                                                                      : ""));
  }
  EXPECT_EQ(found, (std::vector<std::string>{"none failed", "nan loaded", "2000.0 failed below 2013.0",
                                             "2013.0 loaded"}));
#endif
}

TEST(VersionSearch, LintShowsNeighbouringIntervalsAsOneRangeAndMissesWhatComesAndGoesBetweenSamples) {
  ChildResult searched = Hostsim({"--lint", MALFORMED_PLUGIN});
  EXPECT_EQ(searched.exitStatus, 1);
  EXPECT_TRUE(Contains(searched.standardOutput, "Lint at 4 host version intervals: 5 distinct lines"))
      << searched.standardOutput;
  EXPECT_TRUE(Contains(searched.standardOutput, "at none, 2000.0 up to 2020.02\n")) << searched.standardOutput;
  EXPECT_FALSE(Contains(searched.standardOutput, "release 1 of 2016"));  // 2016.0 and 2017.0 see the same

  ChildResult fixed = Hostsim({"--lint", "--versions", "2016.0..2016.03", MALFORMED_PLUGIN});
  EXPECT_TRUE(Contains(fixed.standardOutput, "Lint at 4 host versions: 6 distinct lines")) << fixed.standardOutput;
  for (const std::string& line : Lines(fixed.standardOutput)) {
    if (line.starts_with("Warning: only release 1 of 2016 writes this")) {
      EXPECT_TRUE(line.ends_with("at 2016.01")) << line;
    }
  }
}

struct ExpandCase {
  std::string description;
  std::string list;
  std::vector<std::string> versions;  // empty: refused
  std::string error = "";
};

void PrintTo(const ExpandCase& c, std::ostream* out) { *out << c.description; }

class ExpandVersionsTest : public testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandVersionsTest, GivesTheFixedSet) {
  const ExpandCase& c = GetParam();
  auto expanded = ExpandVersions(c.list);
  if (c.versions.empty()) {
    ASSERT_TRUE(std::holds_alternative<std::string>(expanded));
    EXPECT_TRUE(Contains(std::get<std::string>(expanded), c.error)) << std::get<std::string>(expanded);
  } else {
    ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(expanded)) << std::get<std::string>(expanded);
    EXPECT_EQ(std::get<std::vector<std::string>>(expanded), c.versions);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ExpandVersionsTest,
    testing::ValuesIn(std::vector<ExpandCase>{
        {"Values", "2019.01,nan,none,current", {"2019.01", "nan", "none", "current"}},
        {"RangeInHundredths", "2019.01..2019.04", {"2019.01", "2019.02", "2019.03", "2019.04"}},
        {"RangeInTheFinerEnd", "2010.028..2010.03", {"2010.028", "2010.029", "2010.030"}},
        {"OneVersionRange", "2012.0..2012.0", {"2012.0"}},
        {"BlanksAroundItems", " 2013.0 , 2013.03", {"2013.0", "2013.03"}},
        {"NotAVersion", "2019.01,soon", {}, "\"soon\" is not a host version"},
        {"Backwards", "2020.0..2019.0", {}, "is not a range A..B"},
        {"RangeOfNan", "nan..2019.0", {}, "is not a range A..B"},
        {"TooMany", "2000.0..2019.999", {}, "stands for more than"},
        {"Empty", "", {}, "is not a host version"},
        {"NegativeRange", "-0.02..0.01", {"-0.02", "-0.01", "0.00", "0.01"}},
        {"HugeRange", "-5e18..5e18", {}, "is not a range A..B"},
        {"HugeWideRange", "-5000000000000000000..5000000000000000000", {}, "steps beyond what a version holds exactly"},
        {"RangeBeyondEveryStep", "0..1e300", {}, "is not a range A..B"},
        {"RangeAtAHugeVersion", "1e300..1e300", {}, "is not a range A..B"},
        {"RangeWithAnExponent", "1e-7..1e-7", {}, "is not a range A..B"},
        {"WideRangeOfFineSteps", "0.000001..99999999999.999999", {}, "steps beyond what a version holds exactly"},
        {"StepsAtTheLimit", "9007199254740990..9007199254740992",
         {"9007199254740990", "9007199254740991", "9007199254740992"}},
        {"HugeValue", "1e300", {"1e300"}},
        {"ValueBeyondEveryDouble", "1e999", {}, "is not a host version"},
    }),
    [](const auto& test) { return test.param.description; });

TEST(ThousandthsText, WritesVersionsAsTheHostDoes) {
  EXPECT_EQ(ThousandthsText(2019020), "2019.02");
  EXPECT_EQ(ThousandthsText(2012000), "2012.0");
  EXPECT_EQ(ThousandthsText(2010029), "2010.029");
  EXPECT_EQ(ThousandthsText(2013300), "2013.3");
}

}  // namespace
}  // namespace hostsim::cli
