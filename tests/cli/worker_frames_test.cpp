// What a worker streams before its result is shown only when no result
// comes: a crash keeps it, a report replaces it, and a stream frame after
// the result is no frame of the worker's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "hostsim/cli/command_line/exit_status.h"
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

}  // namespace
}  // namespace hostsim::cli
