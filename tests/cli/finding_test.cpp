// A finding is one value that the JSON writer and reader carry whole: what a
// child writes, its parent reads back as the same finding, and the tool's
// documents hold nothing else (hostsim.schema.json; json_schema_test.py).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/cli/finding.h"

namespace hostsim::cli {
namespace {

struct RoundTripCase {
  std::string description;
  Finding finding;
  friend void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.description; }
};

class FindingRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(FindingRoundTrip, ReadsBackWhatItWrote) {
  const Finding& finding = GetParam().finding;
  const nlohmann::json written = FindingJson(finding);
  std::optional<Finding> read = FindingFromJson(written);
  ASSERT_TRUE(read) << written;
  EXPECT_EQ(*read, finding) << written;
  EXPECT_EQ(FindingJson(*read), written);
  // Through text as a child's standard output carries it.
  EXPECT_EQ(FindingFromJson(nlohmann::json::parse(written.dump())), finding);
}

INSTANTIATE_TEST_SUITE_P(
    Findings, FindingRoundTrip,
    testing::ValuesIn(std::vector<RoundTripCase>{
        {"SweepAtAFailedCall",
         {FindingKind::kLeakedHandle, "C.m", 7, "missing", "look-up of REALBuildString",
          "s1 (string \"a\", no encoding) made by REALBuildString was never released", {"p.so", "--call", "C.m"}, 2}},
        {"PlainRun", {FindingKind::kCrash, "load", std::nullopt, "", "", "the process stopped with SIGSEGV", {"p.so"}}},
        {"Fuzz",
         {FindingKind::kChangedResult, "C.m(7)", std::nullopt, "", "", "after it, C.m(0) gives 1",
          {"p.so", "--call", "C.m(7)", "--call", "C.m(0)"}, 0,
          FuzzOrigin{"C.m", {"C.m(7)", "C.m(0)"}, false, 3}}},
    }),
    [](const auto& test) { return test.param.description; });

TEST(FindingFromJson, RefusesWhatIsNoFinding) {
  nlohmann::json good = FindingJson({FindingKind::kHang, "load", std::nullopt, "", "", "timed out", {"p.so"}});
  EXPECT_TRUE(FindingFromJson(good));
  for (const char* field : {"kind", "path", "position", "replayArguments"}) {
    nlohmann::json broken = good;
    broken.erase(field);
    EXPECT_FALSE(FindingFromJson(broken)) << field;
  }
  nlohmann::json unknown = good;
  unknown["kind"] = "stall";
  EXPECT_FALSE(FindingFromJson(unknown));
  EXPECT_FALSE(FindingFromJson(nlohmann::json::array()));
}

}  // namespace
}  // namespace hostsim::cli
