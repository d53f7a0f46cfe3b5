// What a worker streams before its result is shown only when no result
// comes: a crash keeps it, a report replaces it, and a stream frame after
// the result is no frame of the worker's. What a worker started again is
// told reads back whole, or not at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "hostsim/cli/command_line/exit_status.h"
#include "hostsim/cli/supervision/worker_bootstrap.h"
#include "hostsim/cli/supervision/worker_frames.h"

namespace hostsim::cli {
namespace {

const FrameSecret kSecret = {'k', 'e', 'y', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c'};

WorkerReport Took(const std::string& bytes) {
  WorkerReport report;
  // In pieces, as a pipe may deliver them.
  for (std::size_t at = 0; at < bytes.size(); at += 5) {
    report.Take(kSecret, bytes.data() + at, std::min<std::size_t>(5, bytes.size() - at));
  }
  return report;
}

TEST(StreamedOutput, IsShownOnlyWhenTheWorkerSentNoResult) {
  const std::string streamed = Frame(kSecret, kPhaseFrame, "calling C.m") + Frame(kSecret, kStreamFrame, "one\n") +
                               Frame(kSecret, kStreamFrame, "two\n");
  const WorkerEnding crash{WorkerEnding::Kind::kStopped, 11, "SIGSEGV"};
  const WorkerBounds bounds{1, 0};

  WorkerReport crashed = Took(streamed);
  EXPECT_EQ(crashed.streamed, "one\ntwo\n");
  RunResult verdict = WorkerVerdict(crashed, crash, bounds);
  EXPECT_EQ(verdict.status, kExitCrashed);
  EXPECT_EQ(verdict.output, "one\ntwo\n");
  EXPECT_EQ(verdict.failure, "the process stopped with SIGSEGV while calling C.m");

  WorkerReport answered = Took(streamed + Frame(kSecret, kResultFrame, EncodeResult({0, "the report\n", ""})));
  EXPECT_EQ(WorkerVerdict(answered, {WorkerEnding::Kind::kExited, 0, ""}, bounds).output, "the report\n");

  WorkerReport late = Took(Frame(kSecret, kResultFrame, EncodeResult({0, "the report\n", ""})) +
                           Frame(kSecret, kStreamFrame, "after\n"));
  EXPECT_TRUE(late.tampered);
  EXPECT_FALSE(late.result);
}

// The earlier results and children, with texts that hold any byte, read
// back as they were; bytes cut anywhere, or with more after them, are no
// bootstrap.
TEST(WorkerBootstrap, ReadsBackWholeAndRefusesAnyPartOrMore) {
  WorkerBootstrap told{0x1234567890ABCDEFull, kSecret, {{0, "{\"a\":1}", ""}, {3, "", std::string("crash\0d", 7)}}, {}};
  ChildResult child;
  child.exitStatus = -1;
  child.signal = static_cast<int>(0xC0000005u);
  child.standardOutput = std::string("out\0\xFF", 5);
  child.standardError = "hostsim: timed out\n";
  child.timedOut = true;
  child.interruption = 2;
  child.seconds = 0.1;
  told.earlierChildren = {child, ChildResult{}};
  const std::string bytes = BootstrapBytes(told);
  std::optional<WorkerBootstrap> back = ParseBootstrap(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->reportHandle, told.reportHandle);
  EXPECT_EQ(back->secret, kSecret);
  ASSERT_EQ(back->earlierResults.size(), 2u);
  EXPECT_EQ(back->earlierResults[1].status, 3);
  EXPECT_EQ(back->earlierResults[1].failure, std::string("crash\0d", 7));
  EXPECT_EQ(back->earlierResults[0].output, "{\"a\":1}");
  ASSERT_EQ(back->earlierChildren.size(), 2u);
  const ChildResult& read = back->earlierChildren[0];
  EXPECT_EQ(read.exitStatus, -1);
  EXPECT_EQ(read.signal, child.signal);
  EXPECT_EQ(read.standardOutput, child.standardOutput);
  EXPECT_EQ(read.standardError, child.standardError);
  EXPECT_EQ(read.failure, "");
  EXPECT_TRUE(read.timedOut);
  EXPECT_EQ(read.interruption, 2);
  EXPECT_EQ(read.seconds, 0.1);
  EXPECT_FALSE(back->earlierChildren[1].timedOut);
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    EXPECT_FALSE(ParseBootstrap(std::string_view(bytes).substr(0, size))) << size;
  }
  EXPECT_FALSE(ParseBootstrap(bytes + "x"));
}

}  // namespace
}  // namespace hostsim::cli
