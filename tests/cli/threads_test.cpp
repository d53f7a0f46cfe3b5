// --threads end to end: each member of the thread plug-in that fails only on
// many threads at once is found as its kind, naming the calls, with a replay
// that shows it again; the careful member and our plug-in give none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/hostsim_tool.h"
#include "tests/support/mode_run.h"
#include "tests/support/text_lines.h"

namespace hostsim::cli {
namespace {

using hostsim::support::Contains;
using hostsim::support::Hostsim;
using hostsim::support::ModeFindings;
using hostsim::support::ModeResult;
using nlohmann::json;

const std::string kThreadsTimeout = hostsim::support::WorkerTimeout(3);

struct ThreadFaultCase {
  std::string description;
  std::string fault;               // THREAD_FAULT, or ""
  std::vector<std::string> calls;
  std::string kind;
  std::string path;                // the calls the finding names
  int replayStatus;
  std::string replayShows;
};

void PrintTo(const ThreadFaultCase& c, std::ostream* out) { *out << c.description; }

class ThreadFaultTest : public testing::TestWithParam<ThreadFaultCase> {};

// Each fault is found as its kind, once, naming its calls; its replay shows it again.
TEST_P(ThreadFaultTest, IsFoundAsItsKindNamingTheCallsAndReplays) {
  const ThreadFaultCase& c = GetParam();
  std::vector<std::string> arguments = {THREAD_PLUGIN, "--json", "--threads", "16", "--timeout", kThreadsTimeout};
  if (!c.fault.empty()) arguments.insert(arguments.end(), {"--env", "THREAD_FAULT=" + c.fault});
  for (const std::string& call : c.calls) arguments.insert(arguments.end(), {"--call", call});
  json findings = ModeFindings(arguments, "threads");
  ASSERT_EQ(findings.size(), 1u) << findings.dump(2);
  const json& finding = findings[0];
  EXPECT_EQ(finding["kind"], c.kind) << finding;
  EXPECT_EQ(finding["path"], c.path) << finding;
  std::vector<std::string> replay = finding["replayArguments"];
  EXPECT_EQ(std::count(replay.begin(), replay.end(), "--threads"), 1) << finding;
  hostsim::support::ExpectReplayShows(replay, c.replayStatus, c.replayShows);
}

// Two locks taken in opposite orders: a hang; a build with ThreadSanitizer
// throughout sees the two orders on one thread and halts there.
ThreadFaultCase LockOrdersCase() {
#if HOSTSIM_TEST_THREAD_SANITIZER
  return {"LocksInOppositeOrders", "", {"Threads.First", "Threads.Second"}, "data-race",
          "Threads.First and Threads.Second", 1, "WARNING: ThreadSanitizer: lock-order-inversion"};
#else
  return {"LocksInOppositeOrders", "", {"Threads.First", "Threads.Second"}, "hang", "Threads.First and Threads.Second",
          1, "while calling Threads.First and Threads.Second on 16 threads at once"};
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ThreadFaultTest,
    testing::ValuesIn(std::vector<ThreadFaultCase>{
        {"StaticBuffer", "", {"Threads.Greeting"}, "changed-result", "Threads.Greeting", 1,
         "; on one thread Threads.Greeting -> \"Hello, world\" (String)"},
        LockOrdersCase(),
        {"Crash", "crash", {"Threads.Shaky"}, "crash", "Threads.Shaky", 1,
         "the plug-in aborted the process"},
        {"EscapedException", "escape", {"Threads.Shaky"}, "escaped-exception", "Threads.Shaky", 1,
         "the plug-in let a std::exception (crowded) out"},
        {"LeakedHandle", "leak", {"Threads.Shaky"}, "leaked-handle", "Threads.Shaky", 1, "was never released"},
        {"ReleasedTwice", "twice", {"Threads.Shaky"}, "released-twice", "Threads.Shaky", 1, "already released"},
    }),
    [](const auto& test) { return test.param.description; });

// What is right on many threads gives nothing: the careful member with each
// other member beside it (the lazily built table's answers stay right without
// a sanitizer), and the text says so.
TEST(Threads, FindsNothingInCarefulMembers) {
  ChildResult run = Hostsim({THREAD_PLUGIN, "--threads", "16", "--repeat", "10", "--call", "Threads.Shaky", "--call",
                             "Threads.Square(5)", "--call", "Threads.First"});
  const std::string figures = "3 calls on 16 threads at once, 10 rounds on one shared instance and on one instance "
                              "per thread: 1280 calls made";
  EXPECT_EQ(run.exitStatus, 0) << run.standardOutput << run.standardError;
  EXPECT_EQ(run.standardOutput, "Threads: " + figures +
                                    ", 0 findings\n"
                                    "Reached:\n"
                                    "  members no call made: (2) Threads.Greeting, Threads.Second\n");
}

// Every member of our plug-in, each on 16 threads at once.
TEST(Threads, FindsNothingInEveryMemberOfThePlugin) {
  ChildResult run = Hostsim({DORVANE_PLUGIN, "--fuzz", "1", "--threads", "16", "--repeat", "5"});
  EXPECT_EQ(run.exitStatus, 0) << run.standardOutput << run.standardError;
  EXPECT_TRUE(Contains(run.standardOutput, "Fuzz: 84 members, 1 call each, seed 1, the plain call and each on 16 "
                                           "threads at once, 5 rounds: 84 calls, 0 refused by the host's type check, "
                                           "0 findings\n"))
      << run.standardOutput;
}

// --fuzz --threads finds the static buffer as a fuzz finding of its member,
// the second of two fuzzed in one process.
TEST(Threads, FuzzOnThreadsFindsTheStaticBuffer) {
  json fuzz = ModeResult({THREAD_PLUGIN, "--json", "--fuzz", "2", "--threads", "8", "--fuzz-member", "Threads.Square",
                          "--fuzz-member", "Threads.Greeting", "--timeout", kThreadsTimeout},
                         "fuzz");
  ASSERT_EQ(fuzz["findings"].size(), 1u) << fuzz.dump(2);
  EXPECT_EQ(fuzz["findings"][0]["kind"], "changed-result");
  EXPECT_EQ(fuzz["findings"][0]["member"], "Threads.Greeting");
  EXPECT_EQ(fuzz["threads"], 8);
}

#if defined(THREAD_PLUGIN_TSAN)
// A plug-in built with ThreadSanitizer under a hostsim built without: its
// runtime loaded first (LD_PRELOAD), the race only it sees is a finding with
// its report; the same calls without the runtime loaded are not.
TEST(Threads, ThreadSanitizerLoadedFirstReportsTheLazyTableAsADataRace) {
  setenv("LD_PRELOAD", THREAD_SANITIZER_RUNTIME, 1);
  json findings = ModeFindings({THREAD_PLUGIN_TSAN, "--json", "--threads", "16", "--timeout", "60", "--call",
                                "Threads.Square(5)"},
                               "threads");
  unsetenv("LD_PRELOAD");
  ASSERT_EQ(findings.size(), 1u) << findings.dump(2);
  EXPECT_EQ(findings[0]["kind"], "data-race");
  EXPECT_TRUE(Contains(findings[0]["detail"], "WARNING: ThreadSanitizer: data race")) << findings[0];
  EXPECT_TRUE(Contains(findings[0]["detail"], "SUMMARY: ThreadSanitizer: data race")) << findings[0];
}

// Without its runtime loaded first, the load fails in one line that says what to do.
TEST(Threads, AThreadSanitizerPluginWithoutItsRuntimeSaysToLoadItFirst) {
  ChildResult run = Hostsim({THREAD_PLUGIN_TSAN, "--threads", "4", "--call", "Threads.Square(5)"});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.standardOutput, "");
  ASSERT_EQ(hostsim::support::Lines(run.standardError).size(), 1u) << run.standardError;
  EXPECT_TRUE(Contains(run.standardError, "it is built with ThreadSanitizer, whose runtime must be loaded first: "
                                          "LD_PRELOAD=$(gcc -print-file-name=libtsan.so)"))
      << run.standardError;
}
#endif

}  // namespace
}  // namespace hostsim::cli
