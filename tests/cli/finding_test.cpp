// A finding is one value that the JSON writer and reader carry whole: what a
// child writes, its parent reads back as the same finding, and the tool's
// documents hold nothing else (hostsim.schema.json; json_schema_test.py).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/cli/supervision/child_process.h"
#include "hostsim/cli/results/finding.h"
#include "hostsim/cli/results/identity.h"
#include "hostsim/cli/writers/json_text.h"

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
        {"MarkedKnownAtTheThirdCallOfItsEntry",
         {FindingKind::kReleasedTwice, "C.m", 12, "empty", "REALUnlockString", "released twice", {"p.so"}, 0,
          std::nullopt, "REALUnlockString", 3, 0.25, BaselineMark::kKnown}},
        {"PlainRun", {FindingKind::kCrash, "load", std::nullopt, "", "", "the process stopped with SIGSEGV", {"p.so"}}},
        {"Fuzz",
         {FindingKind::kChangedResult, "C.m(7)", std::nullopt, "", "", "after it, C.m(0) gives 1",
          {"p.so", "--call", "C.m(7)", "--call", "C.m(0)"}, 0,
          FuzzOrigin{"C.m", {"C.m(7)", "C.m(0)"}, false, 3}}},
    }),
    [](const auto& test) { return test.param.description; });

// An identity names the entry's call on its path, never its place in the
// run's count: a finding moved by host calls added elsewhere keeps it, and
// each field that makes it another finding makes another identity.
TEST(FindingIdentity, KeepsToTheEntrysCallNotItsPosition) {
  const Finding base{FindingKind::kLeakedHandle, "C.m", 7, "missing", "REALBuildString", "kept", {"p.so"}, 0,
                     std::nullopt, "REALBuildString", 2};
  EXPECT_EQ(FindingIdentity(base), "sweep:leaked-handle:C.m:REALBuildString#2:missing");
  Finding moved = base;
  moved.position = 19;
  moved.detail = "kept, said otherwise";
  moved.alike = 4;
  moved.replay = {"p.so", "--fail-call", "19:missing"};
  EXPECT_EQ(FindingIdentity(moved), FindingIdentity(base));
  struct Other {
    const char* description;
    void (*change)(Finding&);
  };
  const Other others[] = {
      {"kind", [](Finding& f) { f.kind = FindingKind::kReleasedTwice; }},
      {"path", [](Finding& f) { f.path = "C.n"; }},
      {"entry", [](Finding& f) { f.failedCall = "look-up of REALBuildString"; }},
      {"entryCall", [](Finding& f) { f.entryCall = 1; }},
      {"way", [](Finding& f) { f.way = "empty"; }},
      {"plain run", [](Finding& f) { f.position.reset(); }},
  };
  std::set<std::string> seen = {FindingIdentity(base)};
  for (const Other& other : others) {
    Finding changed = base;
    other.change(changed);
    EXPECT_TRUE(seen.insert(FindingIdentity(changed)).second) << other.description << ": " << FindingIdentity(changed);
  }
  Finding fuzzed{FindingKind::kCrash, "C.m(7)", std::nullopt, "", "", "stopped", {"p.so"}};
  fuzzed.fuzz = FuzzOrigin{"C.m", {"C.m(7)"}, true, 1};
  EXPECT_EQ(FindingIdentity(fuzzed), "fuzz:crash:C.m");
  fuzzed.path = "C.m(-1)";
  fuzzed.fuzz->calls = {"C.m(-1)"};
  EXPECT_EQ(FindingIdentity(fuzzed), "fuzz:crash:C.m");
}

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

// Every byte string a plug-in can hand over comes back from the JSON whole:
// each one- and two-byte string, and the longer ones at the edges of UTF-8
// and of the kept range.
TEST(JsonText, KeepsEveryByteString) {
  std::vector<std::string> strings = {"", "\xF4\x8F\xBE\x80", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBD\xBF",
                                      "\xF4\x90\x80\x80", "\xED\xA0\x80", "\xEF\xBF\xBE", "\xE2\x82",
                                      "a\xF4\x8F\xBE", "\xF0\x9F\x98\x80\xC3"};
  for (int first = 0; first < 256; ++first) {
    strings.emplace_back(1, static_cast<char>(first));
    for (int second = 0; second < 256; ++second) strings.push_back({static_cast<char>(first), static_cast<char>(second)});
  }
  for (const std::string& bytes : strings) {
    const std::string kept = KeptBytes(bytes);
    ASSERT_EQ(OriginalBytes(kept), bytes);
    const nlohmann::json document = {{"line", bytes}, {"lines", {bytes, "plain"}}};
    ASSERT_EQ(ParseDocument(DocumentText(document, -1)), document) << DocumentText(document, -1);
  }
  EXPECT_EQ(KeptBytes("Z\xC3\xBCrich"), "Z\xC3\xBCrich");  // valid text reads as it is
  EXPECT_TRUE(ParseDocument("{\"line\": ").is_discarded());
}

#ifndef _WIN32
// The tool's own document holds the bytes it was given that are no UTF-8
// (a POSIX command line carries any bytes).
TEST(JsonText, AToolDocumentHoldsBytesThatAreNoUtf8) {
  ChildResult run = RunChild(HOSTSIM_TOOL, {"--json", "--env", "NOTE=\xFF\x80\xC3", EXAMPLE_PLUGIN});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  const nlohmann::json document = ParseDocument(run.standardOutput);
  ASSERT_FALSE(document.is_discarded()) << run.standardOutput;
  EXPECT_EQ(document["host"]["environment"], nlohmann::json({"NOTE=\xFF\x80\xC3"})) << run.standardOutput;
}
#endif

}  // namespace
}  // namespace hostsim::cli
