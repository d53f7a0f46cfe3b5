// hostsim --trace, --fail-call and --sweep end to end: the trace of a raise of
// the built plug-in against the calls its in-process test asserts; one planned
// failure and where it stops; and the sweep over a plug-in with one fault
// planted per finding kind, each found and each replayed by the command the
// finding names.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/cli/supervision/child_process.h"
#include "tests/support/hostsim_tool.h"
#include "tests/support/text_lines.h"
#include "tests/text/nil_components_raise.h"

namespace hostsim::cli {
namespace {

using hostsim::support::Contains;
using nlohmann::json;

constexpr const char* kNilComponents = "NSCalendarZVK.dateFromComponents(nil)";

using hostsim::support::Hostsim;

json Document(const ChildResult& run) {
  json document = json::parse(run.standardOutput, nullptr, false);
  EXPECT_TRUE(document.is_object()) << run.standardOutput << run.standardError;
  return document;
}

// The value at `pointer` in a run's document, or null after a failure that
// says what is missing: a run that made less than the test expects fails it
// instead of reading past the end.
json At(const json& document, const std::string& pointer) {
  const json::json_pointer at(pointer);
  if (document.contains(at)) return document[at];
  ADD_FAILURE() << "the document has no " << pointer << ":\n" << document.dump(2).substr(0, 2000);
  return nullptr;
}

// The entry calls of one phase of a trace, written as the in-process tests write calls.
std::vector<std::string> EntryCalls(const json& phase) {
  std::vector<std::string> calls;
  for (const json& entry : phase["entries"]) {
    if (entry["kind"] == "call") calls.push_back(dorvane::testing::Call(entry["entry"].get<std::string>(), entry["arguments"]));
  }
  return calls;
}

TEST(Trace, OfANilArgumentRaiseIsWhatTheRaiseTestAsserts) {
  for (double version : {2011.04, 2025.01}) {
    SCOPED_TRACE(version);
    ChildResult run = Hostsim({"--json", "--trace", "--host-version", std::to_string(version), "--call",
                               kNilComponents, DORVANE_PLUGIN});
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    const json document = Document(run);
    ASSERT_EQ(document["trace"].size(), 2u);
    EXPECT_EQ(document["trace"][0]["phase"], "load");
    EXPECT_EQ(document["trace"][1]["phase"], kNilComponents);
    EXPECT_EQ(EntryCalls(document["trace"][1]), dorvane::testing::NilComponentsRaiseCalls(version));
    // Numbered on from the load, each entry call after its first look-up, all on one thread.
    std::size_t position = document["trace"][0]["entries"].size();
    for (const json& entry : document["trace"][1]["entries"]) {
      EXPECT_EQ(entry["position"], ++position);
      EXPECT_EQ(entry["thread"], 1);
      EXPECT_TRUE(entry["failed"].is_null());
    }
  }
}

TEST(Trace, ShowsStringsDecodedAndObjectsByClass) {
  ChildResult run = Hostsim({"--trace", "--host-version", "2011.04", "--call", kNilComponents, DORVANE_PLUGIN});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  const std::string& out = run.standardOutput;
  EXPECT_TRUE(Contains(out, "\nHost calls while loading (8)\n     1  thread 1  look-up \"REALGetRBVersion\" -> the entry\n"
                            "     2  thread 1  REALGetRBVersion() -> 2011.04\n"))
      << out;
  EXPECT_TRUE(Contains(out, "\nHost calls during NSCalendarZVK.dateFromComponents(nil) (16)\n")) << out;
  EXPECT_TRUE(Contains(out, "  REALBuildString(\"components is nil\", 17) -> s1 \"components is nil\" (no encoding)\n"));
  EXPECT_TRUE(Contains(out, "  REALSetStringEncoding(s1 \"components is nil\" (no encoding), UTF-8)\n"));
  EXPECT_TRUE(Contains(out, "  REALSetPropValueString(o2 (NilObjectException), \"Message\", s1 \"components is nil\" "
                            "(UTF-8)) -> true\n"));
  EXPECT_TRUE(Contains(out, "    24  thread 1  REALUnlockString(s1 \"components is nil\" (UTF-8))\n")) << out;
}

// A failure planned in a call holds to the end of that call: a withdrawn
// entry is back for the next one, which runs plainly.
TEST(FailCall, HoldsUntilItsPhaseEnds) {
  // 15 is the look-up of REALSetPropValueString in the raise at 2011.04 (see above).
  ChildResult run = Hostsim({"--json", "--trace", "--host-version", "2011.04", "--call", kNilComponents, "--call",
                             kNilComponents, "--fail-call", "15:missing", DORVANE_PLUGIN});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  const json document = Document(run);
  const json failed = At(document, "/trace/1/entries");
  ASSERT_GE(failed.size(), 7u);
  EXPECT_EQ(failed[6]["position"], 15);
  EXPECT_EQ(failed[6]["entry"], "REALSetPropValueString");
  EXPECT_EQ(failed[6]["failed"], "missing");
  EXPECT_EQ(failed[6]["result"], "null");
  EXPECT_EQ(At(document, "/calls/0/raised/0/message"), nullptr);  // raised without its Message
  for (const json& entry : At(document, "/trace/2/entries")) EXPECT_TRUE(entry["failed"].is_null()) << entry;
  EXPECT_EQ(EntryCalls(At(document, "/trace/2")).size(), 8u);
  EXPECT_EQ(At(document, "/calls/1/raised/0/message"), "components is nil");
  EXPECT_TRUE(At(document, "/leaks").empty()) << document["leaks"];
}

// Each way at a host call of the raise at 2011.04 (numbered as the trace above
// numbers them), marked in the trace, and what the plug-in made of it.
struct WayCase {
  std::string description;
  std::string failCall;
  std::string entry;   // the trace entry at K
  std::string failed;  // its "failed"
  std::string result;  // its "result"
  std::string line;    // the call's line
  friend void PrintTo(const WayCase& c, std::ostream* out) { *out << c.description; }
};

class FailCallWay : public testing::TestWithParam<WayCase> {};

TEST_P(FailCallWay, IsMarkedInTheTraceAndMetByThePlugin) {
  const WayCase& c = GetParam();
  ChildResult run = Hostsim({"--json", "--trace", "--host-version", "2011.04", "--call", kNilComponents,
                             "--fail-call", c.failCall, DORVANE_PLUGIN});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  const json document = Document(run);
  const std::size_t position = std::stoul(c.failCall);
  const json* traced = nullptr;
  for (const json& entry : document["trace"][1]["entries"]) {
    if (entry["position"] == position) traced = &entry;
  }
  ASSERT_NE(traced, nullptr);
  EXPECT_EQ((*traced)["entry"], c.entry);
  EXPECT_EQ((*traced)["failed"], c.failed);
  EXPECT_EQ((*traced)["result"], c.result);
  EXPECT_EQ(document["calls"][0]["line"], c.line);
  EXPECT_TRUE(document["leaks"].empty()) << document["leaks"];
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FailCallWay,
    testing::ValuesIn(std::vector<WayCase>{
        {"BuildThrows", "10:bad_alloc", "REALBuildString", "throw", "throws std::bad_alloc",
         "NSCalendarZVK.dateFromComponents(nil) -> nil (Date), raised OutOfMemoryException \"Failed to allocate memory: "
         "std::bad_alloc\" ErrorNumber 0, raised NilObjectException without message ErrorNumber 0"},
        {"TaggingThrowsNoStandardKind", "12:int", "REALSetStringEncoding", "throw", "throws int",
         "NSCalendarZVK.dateFromComponents(nil) -> nil (Date), raised RuntimeException \"Sorry, but there was an "
         "unnamed C++ Exception.\" ErrorNumber 0, raised NilObjectException without message ErrorNumber 0"},
        {"NoSuchClass", "14:empty", "PluginNewInstance", "empty", "nil",
         "NSCalendarZVK.dateFromComponents(nil) -> nil (Date), raised RuntimeException \"components is nil\" "
         "ErrorNumber 0"},
        {"NoInstancesAtAll", "13:missing", "PluginNewInstance", "missing", "null",
         "NSCalendarZVK.dateFromComponents(nil) -> nil (Date)"},
    }),
    [](const auto& test) { return test.param.description; });

TEST(FailCall, NamesAnExceptionThatEscapesThePlugin) {
  // 4 is REALBuildString in Planted.Raise, after the load's look-up and registration.
  ChildResult run = Hostsim({"--env", "PLANTED=escape", "--call", "Planted.Raise", "--fail-call", "4:int",
                             PLANTED_FAULTS});
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_EQ(run.standardError,
            "hostsim: the plug-in let an exception of no standard kind out while calling Planted.Raise\n");
}

struct PlantedCase {
  std::string description;
  std::string planted;    // PLANTED, "" for the careful plug-in
  std::string kind;       // the finding the sweep must make ("" for none)
  int replayStatus = 0;   // what its replay command exits with
  std::string replayShows = "";  // and shows on standard output or error
  std::string timeout = "20";    // short only where the run must hang: a loaded machine is slow
  std::string ways = "";         // --ways, "" for the host's own
  std::string detailShows = "";  // what the finding's detail names
  friend void PrintTo(const PlantedCase& c, std::ostream* out) { *out << c.description; }
};

class SweepFindsPlantedFault : public testing::TestWithParam<PlantedCase> {};

TEST_P(SweepFindsPlantedFault, AndItsReplayShowsIt) {
  const PlantedCase& c = GetParam();
  std::vector<std::string> arguments = {"--json", "--sweep", "--timeout", c.timeout, "--call", "Planted.Raise"};
  if (!c.planted.empty()) arguments.insert(arguments.end(), {"--env", "PLANTED=" + c.planted});
  if (!c.ways.empty()) arguments.insert(arguments.end(), {"--ways", c.ways});
  arguments.push_back(PLANTED_FAULTS);
  ChildResult run = Hostsim(arguments);
  const json document = Document(run);
  const json& sweep = document["sweep"];
  ASSERT_EQ(sweep["paths"].size(), 2u);
  EXPECT_EQ(sweep["paths"][1]["path"], "Planted.Raise");
  EXPECT_GT(sweep["paths"][1]["hostCalls"], 0);
  if (c.kind.empty()) {
    EXPECT_EQ(run.exitStatus, 0) << run.standardOutput;
    EXPECT_TRUE(sweep["findings"].empty()) << sweep["findings"].dump(2);
    return;
  }
  EXPECT_EQ(run.exitStatus, 1);
  const json* found = nullptr;
  for (const json& finding : sweep["findings"]) {
    if (finding["kind"] == c.kind && found == nullptr) found = &finding;
  }
  ASSERT_NE(found, nullptr) << sweep["findings"].dump(2);
  EXPECT_EQ((*found)["path"], "Planted.Raise");
  EXPECT_TRUE((*found)["replay"].get<std::string>().starts_with("hostsim ")) << *found;
  EXPECT_TRUE(Contains((*found)["replay"], " --fail-call " + std::to_string((*found)["position"].get<int>()) + ":" +
                                                (*found)["way"].get<std::string>()))
      << *found;
  EXPECT_TRUE(Contains((*found)["detail"], c.detailShows)) << *found;

  // The failed call is named apart from K too: its entry, and which of the
  // path's calls of that entry it was, as the plain run's trace counts them.
  std::vector<std::string> traced = {"--json", "--trace", "--call", "Planted.Raise"};
  if (!c.planted.empty()) traced.insert(traced.end(), {"--env", "PLANTED=" + c.planted});
  traced.push_back(PLANTED_FAULTS);
  const json plain = json::parse(Hostsim(traced).standardOutput);
  std::size_t callsOfEntry = 0;
  for (const json& entry : plain["trace"][1]["entries"]) {
    const std::string name = (entry["kind"] == "look-up" ? "look-up of " : "") + entry["entry"].get<std::string>();
    if (name == (*found)["failedCall"] && entry["position"] <= (*found)["position"]) ++callsOfEntry;
  }
  EXPECT_TRUE((*found)["failedCall"].get<std::string>().ends_with((*found)["entry"].get<std::string>())) << *found;
  EXPECT_EQ((*found)["entryCall"], callsOfEntry) << *found;

  hostsim::support::ExpectReplayShows((*found)["replayArguments"], c.replayStatus, c.replayShows);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SweepFindsPlantedFault,
    testing::ValuesIn(std::vector<PlantedCase>{
        {"Careful", "", ""},
        {"Crash", "crash", "crash", 3, "the process stopped with SIGSEGV while calling Planted.Raise"},
        {"Hang", "hang", "hang", 4, "timed out after 1 seconds while calling Planted.Raise", "1"},
        {"ProcessEnd", "exit", "process-end", 3, "ended the process with exit status 7 while calling Planted.Raise"},
        // A host of this interface throws nothing into a plug-in: only a sweep
        // asked for the native exceptions finds that this one lets them out.
        {"EscapedExceptionOfAHostThatNeverThrows", "escape", ""},
        {"EscapedException", "escape", "escaped-exception", 3, "the plug-in let a std::exception (std::bad_alloc) out",
         "20", "all"},
        {"LeakedHandle", "leak", "leaked-handle", 1, "(string \"planted\", no encoding) made by REALBuildString was "
                                                    "never released", "20", "",
         "s1 (string \"planted\", no encoding) made by REALBuildString was never released; o2 (RuntimeException) "
         "made by PluginNewInstance was never released"},
        {"ReleasedTwice", "twice", "released-twice", 1, "REALUnlockString(s1): the handle was already released"},
        {"UsedAfterRelease", "reuse", "used-after-release", 1,
         "REALSetPropValueString(s1): the handle was already released"},
        // These two show beside the plain run: the replay sweeps that one run and exits 1.
        {"LostException", "lose", "lost-exception", 1, "lost-exception in Planted.Raise at "},
        {"ChangedResult", "changed", "changed-result", 1, "changed-result in Planted.Raise at "},
    }),
    [](const auto& test) { return test.param.description; });

TEST(Sweep, TextNamesEachFindingAndItsReplay) {
  ChildResult run = Hostsim({"--sweep", "--env", "PLANTED=lose", "--call", "Planted.Raise", PLANTED_FAULTS});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError, "");
  const std::string& out = run.standardOutput;
  // The path with findings, the summary, then the findings; the clean load only with --verbose.
  EXPECT_TRUE(out.starts_with("  Planted.Raise: ")) << out;
  EXPECT_TRUE(Contains(out, "\n\nlibcli_planted_faults.so: swept 2 paths, ")) << out;
  EXPECT_FALSE(Contains(out, "load: ")) << out;
  EXPECT_TRUE(Contains(out, "\n  lost-exception in Planted.Raise at 9:missing (look-up of REALSetPropValueInteger): "))
      << out;
  EXPECT_TRUE(Contains(out, "\n    hostsim " + std::string(PLANTED_FAULTS) +
                                " --env PLANTED=lose --call Planted.Raise --fail-call 9:missing --sweep\n"))
      << out;
  EXPECT_TRUE(out.ends_with(" --sweep\n")) << out;
  ChildResult verbose =
      Hostsim({"--sweep", "--verbose", "--env", "PLANTED=lose", "--call", "Planted.Raise", PLANTED_FAULTS});
  EXPECT_TRUE(verbose.standardOutput.starts_with("  load: 2 host calls, 4 runs, 0 with findings\n  Planted.Raise: "))
      << verbose.standardOutput;
}

// --sweep --fail-call K:WAY runs that one failure beside the plain runs,
// whichever ways --ways would choose.
TEST(Sweep, OfOneFailedCallRunsItInItsWay) {
  ChildResult run = Hostsim({"--json", "--sweep", "--fail-call", "4:int", "--env", "PLANTED=escape", "--call",
                             "Planted.Raise", PLANTED_FAULTS});
  EXPECT_EQ(run.exitStatus, 1) << run.standardOutput << run.standardError;
  const json sweep = Document(run)["sweep"];
  EXPECT_EQ(sweep["ways"], json({"int"}));
  EXPECT_EQ(sweep["runs"], 3);  // the two plain runs and this one
  ASSERT_EQ(sweep["findings"].size(), 1u) << sweep.dump(2);
  EXPECT_EQ(sweep["findings"][0]["kind"], "escaped-exception");
}

// A correct plug-in, whether its authors contain exceptions at the boundary
// or not, gives a sweep without findings in the ways a host of this
// interface fails; the native exceptions are asked for.
struct CleanCase {
  std::string description;
  std::string plugin;
  std::vector<std::string> calls;
  std::vector<std::string> kindsInAllWays = {};  // what --ways all finds in it
  friend void PrintTo(const CleanCase& c, std::ostream* out) { *out << c.description; }
};

class SweepOfACorrectPlugin : public testing::TestWithParam<CleanCase> {};

TEST_P(SweepOfACorrectPlugin, FindsNothingInTheHostsWays) {
  const CleanCase& c = GetParam();
  for (const char* ways : {"", "all"}) {
    SCOPED_TRACE(ways);
    std::vector<std::string> arguments = {"--json", "--sweep"};
    if (*ways != '\0') arguments.insert(arguments.end(), {"--ways", ways});
    for (const std::string& call : c.calls) arguments.insert(arguments.end(), {"--call", call});
    arguments.push_back(c.plugin);
    ChildResult run = Hostsim(arguments);
    const json sweep = Document(run)["sweep"];
    const bool expectFindings = *ways != '\0' && !c.kindsInAllWays.empty();
    EXPECT_EQ(run.exitStatus, expectFindings ? 1 : 0) << run.standardError;
    EXPECT_EQ(sweep["ways"].size(), *ways == '\0' ? 2u : 11u) << sweep["ways"];
    if (!expectFindings) {
      EXPECT_TRUE(sweep["findings"].empty()) << sweep["findings"].dump(2);
      continue;
    }
    for (const json& finding : sweep["findings"]) {
      EXPECT_NE(std::find(c.kindsInAllWays.begin(), c.kindsInAllWays.end(), finding["kind"]), c.kindsInAllWays.end())
          << finding;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SweepOfACorrectPlugin,
    testing::ValuesIn(std::vector<CleanCase>{
        {"WithoutExceptionHandling", C_STYLE_PLUGIN, {"CStyle.Raise", "CStyle.Convert(\"abc\")"}, {"escaped-exception"}},
        {"TheAuthorsExample", EXAMPLE_PLUGIN,
         {"Counter.Divide(0)", "Greeter.Echo(\"tea\")", "Greeter.Complain(\"x\")", "Greeter.Greeting()"},
         {"escaped-exception", "crash"}},  // a throw into its noexcept members ends the process
        {"Ours", DORVANE_PLUGIN, {"NSCalendarZVK.dateFromComponents(nil)", "NSTimeZoneZVK.Name"}},
    }),
    [](const auto& test) { return test.param.description; });

// A fault the plain run shows by itself is the plain run's, reported once,
// and its replay is the plain run.
TEST(Sweep, ReportsAFaultOfThePlainRunOnceAsItsOwn) {
  ChildResult run = Hostsim({"--json", "--sweep", "--call", "Faulty.Leak(255)", FAULTY_PLUGIN});
  EXPECT_EQ(run.exitStatus, 1);
  const json findings = Document(run)["sweep"]["findings"];
  ASSERT_EQ(findings.size(), 1u) << findings.dump(2);
  EXPECT_EQ(findings[0]["kind"], "leaked-handle");
  EXPECT_TRUE(findings[0]["position"].is_null()) << findings[0];
  EXPECT_EQ(findings[0]["replayArguments"],
            json({FAULTY_PLUGIN, "--call", "Faulty.Leak(255)", "--call", "Faulty.Leak(255)"}));
  ChildResult replay = Hostsim(findings[0]["replayArguments"]);
  EXPECT_EQ(replay.exitStatus, 1) << replay.standardOutput;
  EXPECT_TRUE(Contains(replay.standardOutput, "made by REALBuildString was never released")) << replay.standardOutput;
}

}  // namespace
}  // namespace hostsim::cli
