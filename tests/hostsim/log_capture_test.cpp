// hostsim's capture of the plug-in's log (standard error; the debugger
// output on Windows), which a test asks for: each write is one line, none is
// lost or torn, and every line written before LogLines() is in it. A Host
// that was not asked leaves the test's own streams alone.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

#include <string>
#include <thread>
#include <vector>

#include "hostsim/host.h"

namespace {

// As the plug-in writes a line on this platform: one OutputDebugStringA call,
// or text and "\n" in one writev.
void WriteLine(const std::string& line) {
#if defined(_WIN32)
  OutputDebugStringA(line.c_str());
#else
  char newline = '\n';
  iovec parts[2] = {{const_cast<char*>(line.data()), line.size()}, {&newline, 1}};
  ASSERT_EQ(writev(STDERR_FILENO, parts, 2), static_cast<ssize_t>(line.size() + 1));
#endif
}

hostsim::HostOptions Capturing() {
  hostsim::HostOptions options;
  options.captureLog = true;
  return options;
}

TEST(LogCapture, EachLineIsKeptExactly) {
  hostsim::Host host(Capturing());
  const std::vector<std::string> lines = {"first", "", "ZVK Debug: two  blanks", std::string(4095, 'x'), "last"};
  for (const auto& line : lines) WriteLine(line);
  EXPECT_EQ(host.LogLines(), lines);
}

TEST(LogCapture, ClearRecordForgetsTheLinesSoFar) {
  hostsim::Host host(Capturing());
  WriteLine("before");
  host.ClearRecord();
  WriteLine("after");
  EXPECT_EQ(host.LogLines(), std::vector<std::string>{"after"});
}

TEST(LogCapture, LinesFromManyThreadsArriveWholeAndInEachThreadsOrder) {
  constexpr int kThreads = 8;
  constexpr int kLines = 400;
  hostsim::Host host(Capturing());
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        WriteLine("thread " + std::to_string(t) + " line " + std::to_string(i) + " " + std::string(200, 'a' + t));
      }
    });
  }
  for (auto& thread : threads) thread.join();

  auto lines = host.LogLines();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
  std::vector<int> next(kThreads, 0);
  for (const auto& line : lines) {
    int t = -1, i = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d", &t, &i), 2) << line;
    ASSERT_EQ(i, next[t]++) << "out of order: " << line;
    EXPECT_EQ(line.substr(line.size() - 200), std::string(200, 'a' + t));
  }
}

#if defined(_WIN32)
TEST(LogCapture, AnEndedHostGivesTheLinesBackToTheOneBeforeIt) {
  hostsim::Host outer(Capturing());
  {
    hostsim::Host inner(Capturing());
    WriteLine("inner");
    EXPECT_EQ(inner.LogLines(), std::vector<std::string>{"inner"});
  }
  WriteLine("outer");
  EXPECT_EQ(outer.LogLines(), std::vector<std::string>{"outer"});
}
#else
TEST(LogCapture, StandardErrorIsRestoredWhenTheHostEnds) {
  struct stat before{}, after{};
  ASSERT_EQ(fstat(STDERR_FILENO, &before), 0);
  {
    hostsim::Host host(Capturing());
    struct stat during{};
    ASSERT_EQ(fstat(STDERR_FILENO, &during), 0);
    EXPECT_TRUE(S_ISFIFO(during.st_mode));
  }
  ASSERT_EQ(fstat(STDERR_FILENO, &after), 0);
  EXPECT_EQ(before.st_dev, after.st_dev);
  EXPECT_EQ(before.st_ino, after.st_ino);
}

// A test's own printf and std::cout reach its output while a Host lives,
// unless the test asked for the capture.
TEST(LogCapture, AHostLeavesTheTestsStreamsAloneUnlessAsked) {
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat before{}, during{};
    ASSERT_EQ(fstat(fd, &before), 0);
    hostsim::Host host;
    ASSERT_EQ(fstat(fd, &during), 0);
    EXPECT_EQ(before.st_dev, during.st_dev) << "fd " << fd;
    EXPECT_EQ(before.st_ino, during.st_ino) << "fd " << fd;
    EXPECT_TRUE(host.LogLines().empty());
  }
}
#endif

}  // namespace
