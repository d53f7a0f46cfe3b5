// The run report's parts as values: what a child writes, the parent reads
// back as the same leaks, phases and calls, through the one encoding of each
// (hostsim.schema.json; json_schema_test.py validates the documents).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/cli/results/run_report.h"
#include "hostsim/cli/writers/json_text.h"
#include "tests/support/hostsim_tool.h"

namespace hostsim::cli {
namespace {

using nlohmann::json;

#ifdef FAULTY_PLUGIN
// A run that keeps two strings and gives one back once too often: each leak
// comes with its kind, handle and entry, each phase with its kind and call,
// and writing the values read gives the child's document again.
TEST(ChildReport, ReadsTheLeaksPhasesAndCallsAChildWrote) {
  cli::ChildResult run = support::Hostsim(
      {FAULTY_PLUGIN, "--json", "--trace", "--call", "Faulty.Leak(255)", "--call", "Faulty.GiveBack(\"\")"});
  ASSERT_EQ(run.exitStatus, 1) << run.standardError;
  const json document = json::parse(run.standardOutput);
  std::optional<ChildReport> report = ChildReportFromJson(document);
  ASSERT_TRUE(report) << document;

  ASSERT_EQ(report->leaks.size(), 3u) << document["leaks"];
  EXPECT_EQ(report->leaks[0].kind, LeakKind::kNeverReleased);
  EXPECT_EQ(report->leaks[0].handle, "s1");
  EXPECT_EQ(report->leaks[0].entry, "REALBuildString");
  EXPECT_EQ(report->leaks[1].handle, "s2");
  EXPECT_EQ(report->leaks[2].kind, LeakKind::kReleasedTwice);
  EXPECT_EQ(report->leaks[2].handle, "s3");
  EXPECT_EQ(LeaksJson(report->leaks), document["leaks"]);

  ASSERT_EQ(report->trace.size(), 3u);
  EXPECT_EQ(report->trace[0].kind, PhaseKind::kLoad);
  EXPECT_EQ(report->trace[0].call, std::nullopt);
  EXPECT_EQ(report->trace[1].kind, PhaseKind::kCall);
  EXPECT_EQ(report->trace[1].call, 0u);
  EXPECT_EQ(report->trace[2].call, 1u);
  EXPECT_EQ(report->trace[2].name, "Faulty.GiveBack(\"\")");
  for (std::size_t i = 0; i < report->trace.size(); ++i) {
    EXPECT_EQ(TracedPhaseJson(report->trace[i]), document["trace"][i]) << i;
  }

  ASSERT_EQ(report->calls.size(), 2u);
  EXPECT_EQ(report->calls[0].line, document["calls"][0]["line"]);
  EXPECT_FALSE(report->calls[0].raised);
}
#endif

// Every value the encodings can hold reads back as itself, through the text
// a child writes (bytes that are no UTF-8 included).
TEST(RunReportJson, ReadsBackWhatItWrote) {
  for (LeakKind kind : {LeakKind::kNeverReleased, LeakKind::kReleasedTwice, LeakKind::kUsedAfterRelease}) {
    const Leak leak{kind, "o7", "REALnewInstance", "o7 (Thing) made by REALnewInstance was never released"};
    EXPECT_EQ(LeakFromJson(ParseDocument(DocumentText(LeakJson(leak)))), leak) << LeakKindName(kind);
  }
  TraceEntry lookUp{3, CountedKind::kLookUp, "REALBuildString", {"\"REALBuildString\""}, {"\"REALBuildString\""},
                    "null", 1, CallFailure::kEmpty};
  TraceEntry call{4, CountedKind::kCall, "REALUnlockString", {"s1"}, {"s1 \"x\" (UTF-8)"}, "", 2, std::nullopt};
  for (CallFailure failure : {CallFailure::kMissing, CallFailure::kEmpty, CallFailure::kThrow}) {
    lookUp.failed = failure;
    const TracedPhase phase{PhaseKind::kCall, 2, "C.m(\"\xFF\")", {lookUp, call}};
    EXPECT_EQ(TracedPhaseFromJson(ParseDocument(DocumentText(TracedPhaseJson(phase)))), phase) << FailureName(failure);
  }
  const TracedPhase load{PhaseKind::kLoad, std::nullopt, "load", {}};
  EXPECT_EQ(TracedPhaseFromJson(TracedPhaseJson(load)), load);
}

TEST(RunReportJson, RefusesWhatIsNoneOfItsValues) {
  json leak = LeakJson({LeakKind::kUsedAfterRelease, "s9", "REALGetStringContents", "line"});
  leak["kind"] = "lost";
  EXPECT_FALSE(LeakFromJson(leak));
  json phase = TracedPhaseJson({PhaseKind::kCall, 0, "C.m", {}});
  phase["call"] = nullptr;  // a call's phase names its call
  EXPECT_FALSE(TracedPhaseFromJson(phase));
  json entry = TraceEntryJson({1, CountedKind::kCall, "REALBuildString", {}, {}, "", 1, std::nullopt});
  entry["failed"] = "sometimes";
  EXPECT_FALSE(TraceEntryFromJson(entry));
  EXPECT_FALSE(ChildReportFromJson(json::array()));
  EXPECT_FALSE(ChildReportFromJson({{"leaks", {"a line, as schema 3 wrote it"}}}));
}

TEST(Severity, IsTheWordALineStartsWith) {
  const std::pair<const char*, Severity> cases[] = {
      {"Error: x", Severity::kError},          {"Warning: x", Severity::kWarning},
      {"Note: x", Severity::kNote},            {"error: x", Severity::kInformation},
      {"Errors: x", Severity::kInformation},   {"", Severity::kInformation},
  };
  for (const auto& [line, severity] : cases) EXPECT_EQ(SeverityOf(line), severity) << line;
}

}  // namespace
}  // namespace hostsim::cli
