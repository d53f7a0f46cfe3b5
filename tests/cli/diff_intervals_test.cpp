// hostsim diff's intervals: two searches that cut the host versions at
// different thresholds are compared on the intervals both cuts make, and a
// change is named with exactly the intervals it is seen in.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/cli/modes/diff.h"

namespace hostsim::cli {
namespace {

using nlohmann::json;

json Report(const std::vector<std::string>& methods) {
  json list = json::array();
  for (const std::string& declaration : methods) list.push_back({{"declaration", declaration}, {"flags", 0}});
  return {{"classes", json::array({{{"name", "C"}, {"flags", 0}, {"methods", list}, {"constants", json::array()}}})}};
}

// A searched matrix: each row's first version, the next one's, and what it saw.
json Matrix(const std::vector<std::pair<std::string, json>>& rows) {
  json matrix = json::array();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    matrix.push_back({{"version", rows[i].first},
                      {"below", i + 1 < rows.size() ? json(rows[i + 1].first) : json(nullptr)},
                      {"report", rows[i].second}});
  }
  return {{"schemaVersion", 3}, {"matrix", matrix}};
}

TEST(DiffIntervals, NameEachChangeWithTheIntervalsBothCutsMake) {
  const json both = Report({"A() as Integer", "B() as Integer"});
  const json onlyA = Report({"A() as Integer"});
  // The old build shows B from 2013.0 on; the new one from 2019.02 on.
  const json old = Matrix({{"2000.0", onlyA}, {"2013.0", both}});
  const json fresh = Matrix({{"2000.0", onlyA}, {"2019.02", both}});
  auto compared = Differences(old, fresh);
  ASSERT_TRUE(std::holds_alternative<std::vector<Difference>>(compared)) << std::get<std::string>(compared);
  const auto& differences = std::get<std::vector<Difference>>(compared);
  ASSERT_EQ(differences.size(), 1u);
  EXPECT_EQ(differences[0].change, "removed");
  EXPECT_EQ(differences[0].name, "C.B");
  EXPECT_EQ(differences[0].versions, std::vector<std::string>({"2013.0 up to 2019.02"}));
  EXPECT_TRUE(differences[0].Gone());

  // The other way round B is added there, and nothing is gone.
  auto back = Differences(fresh, old);
  const auto& added = std::get<std::vector<Difference>>(back);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].change, "added");
  EXPECT_EQ(added[0].versions, std::vector<std::string>({"2013.0 up to 2019.02"}));
  EXPECT_FALSE(added[0].Gone());

  // A declaration changed is named with the interval it changed in.
  const json changed = Matrix({{"2000.0", Report({"A(x as Integer) as Integer"})}, {"2013.0", both}});
  const auto changedDifferences = Differences(old, changed);
  const auto& declarations = std::get<std::vector<Difference>>(changedDifferences);
  ASSERT_EQ(declarations.size(), 1u);
  EXPECT_EQ(declarations[0].name, "C.A");
  EXPECT_EQ(declarations[0].old, "A() as Integer");
  EXPECT_EQ(declarations[0].fresh, "A(x as Integer) as Integer");
  EXPECT_EQ(declarations[0].versions, std::vector<std::string>({"2000.0 up to 2013.0"}));
  // Removed in both intervals: named with each, the last running on.
  const json without = Matrix({{"2000.0", Report({})}, {"2013.0", Report({"B() as Integer"})}});
  const auto removedDifferences = Differences(old, without);
  const auto& removed = std::get<std::vector<Difference>>(removedDifferences);
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0].name, "C.A");
  EXPECT_EQ(removed[0].versions, std::vector<std::string>({"2000.0 up to 2013.0", "2013.0 on"}));
}

TEST(DiffIntervals, RefuseADocumentWithNeitherMatrixNorListing) {
  auto compared = Differences(json{{"schemaVersion", 3}, {"sweep", json::object()}}, Matrix({}));
  EXPECT_EQ(std::get<std::string>(compared), "not a --matrix --json document or a --json listing");
}

}  // namespace
}  // namespace hostsim::cli
