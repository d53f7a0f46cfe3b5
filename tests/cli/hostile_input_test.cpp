// hostsim against hostile plug-ins and inputs: whatever the plug-in does
// (loop, exit, abort, the system's own exit, fault, start children, crash at
// unload, write to its streams or into the worker's channel, call the host
// from a thread of its own) and whatever it is pointed at, it ends with one
// line and a status of its own, and leaves nothing in the temporary folder. The cases that
// need one system's own means are in posix/ and win32/hostile_system_test.cpp
// (a test program of their own, labelled with its system).
#include "tests/cli/hostile_input.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "hostsim/cli/supervision/child_process.h"
#include "tests/support/text_lines.h"

namespace hostsim::cli {

namespace fs = std::filesystem;

using hostsim::support::Contains;
using hostsim::support::Lines;

namespace {
struct HostileCase {
  std::string description;
  std::vector<std::string> arguments;  // "{name}": a file the fixture makes
  int status;
  std::string line;                    // the one line on standard error, exactly; "" for none
  std::string output = {};             // the start of standard output
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.description; }

class HostileCaseTest : public HostileInput, public testing::WithParamInterface<HostileCase> {};

TEST_P(HostileCaseTest, EndsWithOneLineAndItsStatusAndLeavesNoCopy) {
  const HostileCase& c = GetParam();
  ChildResult run = RunChild(HOSTSIM_TOOL, Resolve(c.arguments));
  EXPECT_EQ(run.exitStatus, c.status) << run.standardError;
  EXPECT_EQ(run.standardError, c.line.empty() ? "" : c.line + "\n");
  EXPECT_TRUE(run.standardOutput.starts_with(c.output)) << run.standardOutput;
  if (c.output.empty()) {
    EXPECT_EQ(run.standardOutput, "");
  }
  EXPECT_TRUE(TemporaryFolderEmpty()) << "a private copy was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Plugins, HostileCaseTest,
    testing::ValuesIn(std::vector<HostileCase>{
        {"LoopAtLoad", {"--timeout", "0.5", "--env", "HOSTILE_AT_LOAD=loop", HOSTILE_PLUGIN}, 4,
         "hostsim: timed out after 0.5 seconds" + kLoading},
        // The load must end within the bound for the call to meet it: under
        // arm64 Wine on a busy machine half a second was now and then too little.
        {"LoopInCall", {"--timeout", "5", "--call", "Hostile.Loop", HOSTILE_PLUGIN}, 4,
         "hostsim: timed out after 5 seconds while calling Hostile.Loop"},
        {"MatrixChildLoops", {"--matrix", "--versions", kSixteenVersions, "--timeout", "0.5", "--env", "HOSTILE_AT_LOAD=loop", HOSTILE_PLUGIN}, 4,
         "hostsim: timed out after 0.5 seconds" + kLoading},
        {"ExitZeroAtLoad", {"--env", "HOSTILE_AT_LOAD=exit0", HOSTILE_PLUGIN}, 3,
         "hostsim: the plug-in ended the process with exit status 0" + kLoading},
        {"ExitSevenAtLoad", {"--env", "HOSTILE_AT_LOAD=exit7", HOSTILE_PLUGIN}, 3,
         "hostsim: the plug-in ended the process with exit status 7" + kLoading},
        {"QuickExitAtLoad", {"--env", "HOSTILE_AT_LOAD=_exit", HOSTILE_PLUGIN}, 3,
         "hostsim: the plug-in ended the process with exit status 0" + kLoading},
        {"AbortAtLoad", {"--env", "HOSTILE_AT_LOAD=abort", HOSTILE_PLUGIN}, 3,
         "hostsim: the plug-in aborted the process" + kLoading},
        {"ExitInCall", {"--call", "Hostile.Exit(0)", HOSTILE_PLUGIN}, 3,
         "hostsim: the plug-in ended the process with exit status 0 while calling Hostile.Exit(0)"},
        {"QuickExitInCall", {"--call", "Hostile.QuickExit(5)", HOSTILE_PLUGIN}, 3,
         "hostsim: the plug-in ended the process with exit status 5 while calling Hostile.QuickExit(5)"},
        {"AbortInCall", {"--call", "Hostile.Abort", HOSTILE_PLUGIN}, 3,
         "hostsim: the plug-in aborted the process while calling Hostile.Abort"},
        // ExitProcess and TerminateProcess on Windows, _exit on POSIX.
        {"SystemExitAtLoad", {"--env", "HOSTILE_AT_LOAD=system-exit", HOSTILE_PLUGIN}, 3,
         "hostsim: the plug-in ended the process with exit status 6" + kLoading},
        {"SystemExitInCall", {"--call", "Hostile.SystemExit(4)", HOSTILE_PLUGIN}, 3,
         "hostsim: the plug-in ended the process with exit status 4 while calling Hostile.SystemExit(4)"},
        {"TerminateAtLoad", {"--env", "HOSTILE_AT_LOAD=terminate", HOSTILE_PLUGIN}, 3,
         "hostsim: the plug-in ended the process with exit status 9" + kLoading},
        {"TerminateInCall", {"--call", "Hostile.Terminate(0)", HOSTILE_PLUGIN}, 3,
         "hostsim: the plug-in ended the process with exit status 0 while calling Hostile.Terminate(0)"},
        {"FaultAtLoad", {"--env", "HOSTILE_AT_LOAD=fault", HOSTILE_PLUGIN}, 3,
         std::string("hostsim: the process stopped with ") + kSystemWords.faultName + kLoading},
        {"FaultInCall", {"--call", "Hostile.Crash", HOSTILE_PLUGIN}, 3,
         std::string("hostsim: the process stopped with ") + kSystemWords.faultName + " while calling Hostile.Crash"},
        {"StackOverflowInCall", {"--call", "Hostile.Recurse", HOSTILE_PLUGIN}, 3,
         std::string("hostsim: the process stopped with ") + kSystemWords.stackOverflowName +
             " while calling Hostile.Recurse"},
        {"MatrixChildFaults", {"--matrix", "--versions", kSixteenVersions, "--env", "HOSTILE_AT_LOAD=fault", HOSTILE_PLUGIN}, 3,
         std::string("hostsim: the process stopped with ") + kSystemWords.faultName + kLoading},
        {"MatrixChildExits", {"--matrix", "--versions", kSixteenVersions, "--env", "HOSTILE_AT_LOAD=exit0", HOSTILE_PLUGIN}, 3,
         "hostsim: the plug-in ended the process with exit status 0" + kLoading},
        {"LintChildExits", {"--lint", "--versions", kSixteenVersions, "--env", "HOSTILE_AT_LOAD=exit7", HOSTILE_PLUGIN}, 3,
         "hostsim: the plug-in ended the process with exit status 7" + kLoading},
        // The child (forked; on Windows started) sleeps for minutes holding the
        // streams: the run must not wait for it.
        {"ForkInCall", {"--call", "Hostile.Fork", HOSTILE_PLUGIN}, 0, "", "Hostile.Fork -> 1 (Integer)\n"},
        {"MatrixChildrenFork", {"--matrix", "--versions", kSixteenVersions, "--env", "HOSTILE_AT_LOAD=fork", HOSTILE_PLUGIN}, 0, "",
         "Matrix: 16 host versions, 16 loaded"},
        {"LintChildrenFork", {"--lint", "--versions", kSixteenVersions, "--env", "HOSTILE_AT_LOAD=fork", HOSTILE_PLUGIN}, 0, "",
         "Lint at 16 host versions"},
        {"RecordOnThePluginsStack", {"--env", "HOSTILE_AT_LOAD=stack-record", "--json", HOSTILE_PLUGIN}, 0, "", "{"},
        {"ObjectOfTheDeclaredClass", {"--call", "Hostile.Take(new Hostile)", HOSTILE_PLUGIN}, 0, "",
         "Hostile.Take(new Hostile) -> 1 (Integer)\n"},
        {"ObjectOfAnotherClass", {"--call", "Hostile.Take(new Bystander)", HOSTILE_PLUGIN}, 2,
         "hostsim: --call \"Hostile.Take(new Bystander)\": argument 1 (other) of Hostile.Take is declared Hostile "
         "and cannot take an object of class Bystander"},
        // An exit handler that runs once the report is made does not make it the tool's status.
        {"ExitHandlerAfterTheReport", {"--env", "HOSTILE_AT_LOAD=exit7-at-exit", HOSTILE_PLUGIN}, 6,
         "hostsim: the plug-in ended the process with exit status 7 while ending, after the report was made",
         fs::path(HOSTILE_PLUGIN).filename().string() + ": 2 classes registered"},
        // Result frames made with every secret the plug-in could read of its process (command line,
        // environment), written to every descriptor (on Windows every handle), are no report.
        {"ForgedResultFrames", {"--env", "HOSTILE_AT_LOAD=forge", HOSTILE_PLUGIN}, 3,
         "hostsim: the plug-in ended the process with exit status 0" + kLoading},
        // A thread of the plug-in's registers and builds strings while the host reports and ends.
        {"HostCallsFromAThreadAfterTheStart",
         {"--env", "HOSTILE_AT_LOAD=late-calls", "--call", "Hostile.AwaitLateCall", HOSTILE_PLUGIN}, 0, "",
         "Hostile.AwaitLateCall -> 1 (Integer)\n"},
        {"MatrixRowsWithHostCallsFromAThread", {"--matrix", "--versions", kSixteenVersions, "--env", "HOSTILE_AT_LOAD=late-calls", HOSTILE_PLUGIN}, 0,
         "", "Matrix: 16 host versions, 16 loaded"},
        {"TimeoutOfZero", {"--timeout", "0", HOSTILE_PLUGIN}, 2,
         "hostsim: --timeout: \"0\" is not a number of seconds above 0 and at most 86400"},
        {"TimeoutOverADay", {"--timeout", "86400.5", HOSTILE_PLUGIN}, 2,
         "hostsim: --timeout: \"86400.5\" is not a number of seconds above 0 and at most 86400"},
        {"MemoryLimitTooSmall", {"--memory-limit", "15M", HOSTILE_PLUGIN}, 2,
         "hostsim: --memory-limit: \"15M\" is not a size from 16M to 1T (digits and K, M, G or T)"},
        {"MemoryLimitNoUnit", {"--memory-limit", "2X", HOSTILE_PLUGIN}, 2,
         "hostsim: --memory-limit: \"2X\" is not a size from 16M to 1T (digits and K, M, G or T)"},
    }),
    [](const auto& test) { return test.param.description; });

// --trace of a call that faults shows every host call up to the fault, as
// the worker streamed them: the load's section as a run that ends well shows
// it (without the count, which the worker could not know), then the call's.
TEST_F(HostileInput, TraceOfACallThatFaultsShowsEveryHostCallUpToIt) {
  ChildResult whole = RunChild(HOSTSIM_TOOL, {"--trace", "--call", "Hostile.Take(new Hostile)", HOSTILE_PLUGIN});
  ASSERT_EQ(whole.exitStatus, 0) << whole.standardError;
  const std::string heading = "\nHost calls while loading (";
  const std::size_t begin = whole.standardOutput.find(heading);
  const std::size_t end = whole.standardOutput.find("\nHost calls during ", begin);
  ASSERT_NE(end, std::string::npos) << whole.standardOutput;
  std::string loadSection = whole.standardOutput.substr(begin, end - begin);
  loadSection.replace(0, loadSection.find('\n', 1) + 1, "\nHost calls while loading\n");

  ChildResult crashed = RunChild(HOSTSIM_TOOL, {"--trace", "--call", "Hostile.Crash", HOSTILE_PLUGIN});
  EXPECT_EQ(crashed.exitStatus, 3);
  EXPECT_EQ(crashed.standardError, std::string("hostsim: the process stopped with ") + kSystemWords.faultName +
                                       " while calling Hostile.Crash\n");
  EXPECT_EQ(crashed.standardOutput, loadSection + "\nHost calls during Hostile.Crash\n");
  EXPECT_TRUE(TemporaryFolderEmpty());
}

// A crash after the load is not reported as one while loading. The library
// stays loaded, as the host leaves its plug-ins, so its exit handler runs at
// the end of the worker, after the report: the listing stands, the status is
// that of a worker that ended otherwise.
TEST_F(HostileInput, CrashAtUnloadNamesAPhaseAfterTheLoad) {
  ChildResult run = RunChild(HOSTSIM_TOOL, {"--env", "HOSTILE_AT_LOAD=crash-at-unload", HOSTILE_PLUGIN});
  EXPECT_EQ(run.exitStatus, 6);
  EXPECT_EQ(run.standardError, std::string("hostsim: the process stopped with ") + kSystemWords.unloadFaultName +
                                   " while ending, after the report was made\n");
  EXPECT_TRUE(run.standardOutput.starts_with(std::filesystem::path(HOSTILE_PLUGIN).filename().string() +
                                             ": 2 classes"))
      << run.standardOutput;
  EXPECT_TRUE(TemporaryFolderEmpty());
}

// An exit handler that never returns has ten seconds once the report is
// made, not the rest of the phase's sixty: the report stands, and the one
// line names the bound that ended it.
TEST_F(HostileInput, AnExitHandlerThatNeverReturnsHasTheGraceAfterTheReport) {
  ChildResult run = RunChild(HOSTSIM_TOOL, {"--env", "HOSTILE_AT_LOAD=loop-at-exit", "--timeout", "60", HOSTILE_PLUGIN},
                             /*timeoutSeconds=*/45);
  ASSERT_FALSE(run.timedOut) << "hostsim waited out the phase's bound";
  EXPECT_EQ(run.exitStatus, 6);
  EXPECT_EQ(run.standardError, "hostsim: timed out after 10 seconds while ending, after the report was made\n");
  EXPECT_TRUE(run.standardOutput.starts_with(std::filesystem::path(HOSTILE_PLUGIN).filename().string() +
                                             ": 2 classes"))
      << run.standardOutput;
  EXPECT_TRUE(TemporaryFolderEmpty());
}

// What the plug-in writes to its standard streams is its output in the
// report, in lines as written, and never in hostsim's own.
TEST_F(HostileInput, ThePluginsStandardStreamsAreItsOwnInTheReport) {
  ChildResult run = RunChild(HOSTSIM_TOOL, {"--json", "--env", "HOSTILE_AT_LOAD=pieces", HOSTILE_PLUGIN});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardError, "");
  nlohmann::json report = nlohmann::json::parse(run.standardOutput, nullptr, false);
  ASSERT_TRUE(report.is_object()) << run.standardOutput;
  std::vector<std::string> output = report["output"].get<std::vector<std::string>>();
  for (const char* line : {"first line on standard output", "second line, in two writes", "a partial last line"}) {
    EXPECT_NE(std::find(output.begin(), output.end(), line), output.end()) << line;
  }
  std::vector<std::string> errors = report[kSystemWords.standardErrorReport].get<std::vector<std::string>>();
  EXPECT_NE(std::find(errors.begin(), errors.end(), "Warning: 3 members"), errors.end());
}

TEST_P(OneLineTest, EscapesAndCapsUserText) { ExpectOneEscapedLine(GetParam(), Resolve(GetParam().arguments)); }

INSTANTIATE_TEST_SUITE_P(
    Texts, OneLineTest,
    testing::ValuesIn(std::vector<OneLineCase>{
        {"Call", {"--call", "NSTimeZoneZVK.Name\nx", DORVANE_PLUGIN}, "--call \"NSTimeZoneZVK.Name\\nx\""},
        {"Environment", {"--env", "A\nB\x01", DORVANE_PLUGIN}, "--env: \"A\\nB\\x01\" is not NAME=VALUE"},
        {"HostVersion", {"--host-version", "2019\n01", DORVANE_PLUGIN}, "--host-version: \"2019\\n01\""},
        {"UnknownFlag", {"--fro\nb", DORVANE_PLUGIN}, "--fro\\nb"},
        {"LongPath", {"/" + std::string(3000, 'p') + ".so"}, " /ppp"},
        {"LongEnvironmentSetting", {"--env", std::string(3000, 'e'), DORVANE_PLUGIN}, "eee..."},
    }),
    [](const auto& test) { return test.param.description; });

// A version that fails fails the whole run with its status; the table or
// the lint is still written, with the failed rows in it. The bound leaves
// the version that does not hang room to load under an emulator on a busy
// machine (half a second did not, now and then, under arm64 Wine).
TEST_F(HostileInput, AFailedVersionFailsTheRunWithItsStatus) {
  for (const auto& [kind, part] : std::vector<std::pair<std::string, std::string>>{
           {"--matrix", "\n2012.0 "}, {"--lint", "\nFailed: none: timed out after 5 seconds"}}) {
    ChildResult run = RunChild(HOSTSIM_TOOL, {kind, "--versions", "none,2012.0", "--timeout", "5", "--env",
                                              "HOSTILE_AT_LOAD=loop-before-2012", HOSTILE_PLUGIN});
    EXPECT_EQ(run.exitStatus, 4) << kind;
    EXPECT_EQ(run.standardError, "hostsim: host none: timed out after 5 seconds" + kLoading + "\n") << kind;
    EXPECT_TRUE(Contains(run.standardOutput, part)) << run.standardOutput;
  }
}

// A version whose worker ends otherwise after its report (status 6) keeps its
// report as its row, and the run ends with that status, the table or the lint
// written.
TEST_F(HostileInput, AVersionThatEndsAfterItsReportKeepsItsRow) {
  for (const auto& [kind, part] : std::vector<std::pair<std::string, std::string>>{
           {"--matrix", "Matrix: 2 host versions, 2 loaded"}, {"--lint", "Lint at 2 host versions: "}}) {
    ChildResult run = RunChild(HOSTSIM_TOOL, {kind, "--versions", "2011.0,2012.0", "--env",
                                              "HOSTILE_AT_LOAD=exit7-at-exit", HOSTILE_PLUGIN});
    EXPECT_EQ(run.exitStatus, 6) << kind << run.standardError;
    EXPECT_TRUE(run.standardError.starts_with("hostsim: host 2011.0: ")) << run.standardError;
    EXPECT_TRUE(run.standardOutput.starts_with(part)) << run.standardOutput;
  }
}

}  // namespace
}  // namespace hostsim::cli
