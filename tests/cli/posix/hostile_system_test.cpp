// The hostile-input cases that only POSIX has, each for its reason: FIFOs,
// sockets, devices and /proc files as plug-in paths; a newline in a file name;
// TMPDIR's own rules and private tmpfs mounts (a full one too); streams
// closed by a shell, /dev/full; standard error as the diagnostic stream;
// processes found through /proc (descendants, a kill, SIGINT, SIGTERM and
// SIGHUP); RLIMIT_DATA under --memory-limit (Wine enforces no job memory
// limit, and the plug-in would take all of the machine's); scheduling
// through taskset; sanitizer reports. Windows has
// its counterparts, where there are any, in win32/hostile_system_test.cpp.
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hostsim/cli/supervision/child_process.h"

#include <nlohmann/json.hpp>
#include "tests/cli/hostile_input.h"
#include "tests/support/text_lines.h"

extern char** environ;

namespace hostsim::cli {

namespace fs = std::filesystem;

using hostsim::support::Contains;
using hostsim::support::Lines;

namespace {


TEST_P(FileLineTest, NamesWhatIsWrongWithTheFile) { ExpectFileNamedInOneLine(GetParam()); }

TEST_P(OneLineTest, EscapesAndCapsUserText) { ExpectOneEscapedLine(GetParam(), Resolve(GetParam().arguments)); }

INSTANTIATE_TEST_SUITE_P(
    Files, FileLineTest,
    testing::ValuesIn(std::vector<FileLineCase>{
        {"Fifo", "{fifo}", "is a FIFO"},
        {"ZeroDevice", "/dev/zero", "not a plug-in file: /dev/zero is a character device"},
        {"RandomDevice", "/dev/urandom", "not a plug-in file: /dev/urandom is a character device"},
        {"Folder", "/", "not a plug-in file: / is a folder"},
        {"ChangesSizeWhileCopied", "/proc/self/status", "cannot copy /proc/self/status: it changed size while being copied"},
        {"Socket", "{socket}", "is a socket"},
        {"Huge", "{huge}", "is 1073741825 bytes, more than the 1 GiB a plug-in may have"},
        {"Empty", "{empty}", "the file is empty or too short to be a library"},
        {"Truncated", "{truncated}", "truncated: a segment needs bytes up to "},
        {"OtherMachine", "{arm64}", std::string("built for ") + kSystemWords.otherMachine + "; this host runs "},
        {"WindowsLibrary", "{pe}", "a Windows library (PE), not an ELF shared object"},
    }),
    [](const auto& test) { return test.param.description; });

// A newline in a file name (Windows allows none), and an argument longer
// than a Windows command line can be (32767 characters).
INSTANTIATE_TEST_SUITE_P(
    SystemTexts, OneLineTest,
    testing::ValuesIn(std::vector<OneLineCase>{
        {"Path", {"{newline}"}, "no such file: "},
        {"LongCall", {"--call", "NSTimeZoneZVK." + std::string(100000, 'a'), DORVANE_PLUGIN}, "aaa..."},
    }),
    [](const auto& test) { return test.param.description; });

// A temporary folder that cannot take the copy is named; one that does not
// allow running code is left for a copy in memory.
TEST_F(HostileInput, NamesAnUnusableTemporaryFolder) {
  for (const auto& [folder, part] : std::vector<std::pair<std::string, std::string>>{
           {(folder_ / "missing").string(), "(TMPDIR) does not exist"},
           {File("{regular}"), "(TMPDIR) is not a folder"},
           {"relative-missing", "/relative-missing (TMPDIR) does not exist"},
       }) {
    setenv("TMPDIR", folder.c_str(), 1);
    ChildResult run = RunChild(HOSTSIM_TOOL, {DORVANE_PLUGIN});
    EXPECT_EQ(run.exitStatus, 2) << folder;
    EXPECT_TRUE(run.standardError.starts_with("hostsim: the temporary folder /")) << run.standardError;
    EXPECT_TRUE(Contains(run.standardError, part)) << run.standardError;
    EXPECT_EQ(Lines(run.standardError).size(), 1u);
  }
}

// A tmpfs mounted with `options` in a private mount namespace, as TMPDIR;
// nullopt where this machine allows no private mounts.
std::optional<ChildResult> RunWithMountedTmpdir(const std::string& options, const fs::path& mountPoint) {
  fs::create_directories(mountPoint);
  if (!fs::exists("/usr/bin/unshare")) return std::nullopt;
  ChildResult run = RunChild("/usr/bin/unshare",
                             {"--map-root-user", "--mount", "/bin/sh", "-c",
                              "mount -t tmpfs -o " + options + " tmpfs \"$2\" 2>/dev/null || exit 99; "
                              "TMPDIR=\"$2\" exec \"$0\" \"$1\"",
                              HOSTSIM_TOOL, DORVANE_PLUGIN, mountPoint.string()});
  if (run.exitStatus == 99 || run.standardError.starts_with("unshare:")) return std::nullopt;
  return run;
}

TEST_F(HostileInput, ReadOnlyAndNoexecTemporaryFolders) {
  std::optional<ChildResult> readOnly = RunWithMountedTmpdir("ro", folder_ / "ro");
  if (!readOnly) GTEST_SKIP() << "no private mounts here";
  EXPECT_EQ(readOnly->exitStatus, 2);
  EXPECT_TRUE(Contains(readOnly->standardError, "(TMPDIR) cannot take a private copy: Read-only file system"))
      << readOnly->standardError;

  std::optional<ChildResult> noexec = RunWithMountedTmpdir("noexec", folder_ / "noexec");
  ASSERT_TRUE(noexec);
  EXPECT_EQ(noexec->exitStatus, 0) << noexec->standardError;
  EXPECT_TRUE(noexec->standardOutput.starts_with("libdorvane.so: 3 classes registered")) << noexec->standardOutput;
}

// hostsim with its standard streams closed or redirected by a shell.
ChildResult Shell(const std::string& redirections, const std::string& plugin) {
  return RunChild("/bin/sh", {"-c", "exec \"$0\" \"$1\" " + redirections, HOSTSIM_TOOL, plugin});
}

TEST_F(HostileInput, ClosedStreamsNeitherHangNorMisdirect) {
  ChildResult noError = Shell("2>&-", DORVANE_PLUGIN);
  EXPECT_EQ(noError.exitStatus, 0);
  EXPECT_TRUE(noError.standardOutput.starts_with("libdorvane.so: 3 classes")) << noError.standardOutput;

  ChildResult noOutput = Shell(">&-", DORVANE_PLUGIN);
  EXPECT_EQ(noOutput.exitStatus, 0);
  EXPECT_EQ(noOutput.standardError, "");  // the listing is not written where standard error is

  ChildResult noOutputBadInput = Shell(">&-", "/no/such/plugin.so");
  EXPECT_EQ(noOutputBadInput.exitStatus, 2);
  EXPECT_EQ(noOutputBadInput.standardError, "hostsim: no such file: /no/such/plugin.so\n");

  ChildResult noInput = Shell("<&-", DORVANE_PLUGIN);
  EXPECT_EQ(noInput.exitStatus, 0);
  EXPECT_TRUE(noInput.standardOutput.starts_with("libdorvane.so: 3 classes"));

  EXPECT_EQ(Shell("<&- >&- 2>&-", DORVANE_PLUGIN).exitStatus, 0);
}

// The plug-in through hostsim's own standard input: the file behind it is
// what the workers load, whose standard input is another.
TEST_F(HostileInput, APluginOnStandardInputIsTheFileBehindIt) {
  for (const char* path : {"/dev/stdin", "/dev/fd/0", "/proc/self/fd/0"}) {
    SCOPED_TRACE(path);
    ChildResult listing = RunChild("/bin/sh", {"-c", "exec \"$0\" \"$1\" < \"$2\"", HOSTSIM_TOOL, path, DORVANE_PLUGIN});
    EXPECT_EQ(listing.exitStatus, 0) << listing.standardError;
    EXPECT_TRUE(listing.standardOutput.starts_with("libdorvane.so: 3 classes")) << listing.standardOutput;
  }
  ChildResult lint = RunChild("/bin/sh", {"-c", "exec \"$0\" --lint /dev/stdin < \"$1\"", HOSTSIM_TOOL, DORVANE_PLUGIN});
  EXPECT_EQ(lint.exitStatus, 0) << lint.standardOutput << lint.standardError;
}

// Processes whose command line holds `marker` (a zombie's is empty).
std::size_t ProcessesMarked(const std::string& marker) {
  std::size_t found = 0;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
    // Read with plain calls: a process that ends while it is being read
    // fails the read (ESRCH), which a stream would turn into an exception.
    int fd = open((entry.path() / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    std::string words;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) words.append(buffer, static_cast<std::size_t>(got));
    close(fd);
    if (Contains(words, marker)) ++found;
  }
  return found;
}

// Waits, within a bound, until `done` holds.
template <typename Condition>
bool Eventually(Condition done) {
  for (int turn = 0; turn < 200; ++turn) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

TEST_F(HostileInput, MatrixChildrenEndWhenHostsimIsKilled) {
  std::string marker = "HOSTSIM_TEST_MARK=" + std::to_string(getpid());
  pid_t tool = fork();
  if (tool == 0) {
    execl(HOSTSIM_TOOL, HOSTSIM_TOOL, "--matrix", "--timeout", "600", "--env", "HOSTILE_AT_LOAD=loop", "--env",
          marker.c_str(), HOSTILE_PLUGIN, static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(tool, 0);
  // Whatever fails below, the tool must not outlive the test: its children
  // hold the test's output open.
  struct KillOnExit {
    pid_t pid;
    ~KillOnExit() {
      if (pid > 0 && kill(pid, SIGKILL) == 0) waitpid(pid, nullptr, 0);
    }
  } guard{tool};
  // The tool, and per child running (as many as there are processors) the child, its keeper and its worker.
  std::size_t expected = 1 + 3 * std::min<std::size_t>(16, ProcessorCount());
  EXPECT_TRUE(Eventually([&] { return ProcessesMarked(marker) >= expected; })) << ProcessesMarked(marker);
  kill(tool, SIGKILL);
  waitpid(tool, nullptr, 0);
  guard.pid = 0;
  EXPECT_TRUE(Eventually([&] { return ProcessesMarked(marker) == 0; })) << ProcessesMarked(marker) << " left";
}

// hostsim with standard output on `fd`; returns the status and standard error.
std::pair<int, std::string> RunWithOutputOn(int fd, const fs::path& errors) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string tool = HOSTSIM_TOOL;
  std::string plugin = DORVANE_PLUGIN;
  char* argv[] = {tool.data(), plugin.data(), nullptr};
  pid_t child = 0;
  int status = -1;
  if (posix_spawn(&child, tool.c_str(), &actions, nullptr, argv, environ) == 0) waitpid(child, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream file(errors);
  std::stringstream text;
  text << file.rdbuf();
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

TEST_F(HostileInput, FailedWritesGiveOneLineAndStatusFive) {
  int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  auto [fullStatus, fullLine] = RunWithOutputOn(full, folder_ / "errors");
  close(full);
  EXPECT_EQ(fullStatus, 5);
  EXPECT_EQ(fullLine, "hostsim: cannot write the output: No space left on device\n");

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);  // nobody reads
  auto [pipeStatus, pipeLine] = RunWithOutputOn(ends[1], folder_ / "errors");
  close(ends[1]);
  EXPECT_EQ(pipeStatus, 5);
  EXPECT_EQ(pipeLine, "hostsim: cannot write the output: Broken pipe\n");
}

#if HOSTSIM_TEST_ADDRESS_SANITIZER
// A report raised while the log capture holds standard error reaches the
// real standard error when no log_path sends it to a file.
TEST_F(HostileInput, SanitizerReportsReachTheRealStandardError) {
  std::vector<std::pair<const char*, std::optional<std::string>>> saved;
  for (const char* variable : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    const char* value = std::getenv(variable);
    saved.emplace_back(variable, value ? std::optional<std::string>(value) : std::nullopt);
    setenv(variable, "halt_on_error=1:detect_leaks=0", 1);
  }
  ChildResult run = RunChild(HOSTSIM_TOOL, {"--call", "Hostile.Overflow", HOSTILE_PLUGIN});
  for (const auto& [variable, value] : saved) {
    if (value) {
      setenv(variable, value->c_str(), 1);
    } else {
      unsetenv(variable);
    }
  }
  EXPECT_NE(run.exitStatus, 0);
  EXPECT_TRUE(Contains(run.standardError, "ERROR: AddressSanitizer: heap-buffer-overflow")) << run.standardError;
}
#endif

TEST_P(OutputCaseTest, ComesBackAsThePluginsLinesInValidJson) { ExpectOutputCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Streams, OutputCaseTest,
    testing::ValuesIn(std::vector<OutputCase>{
        // printf on standard output, a line in two writes, iostream pieces, a partial last line.
        {"LinesWrittenInPieces", "pieces", {"Warning: 3 members"},
         {"first line on standard output", "second line, in two writes", "a partial last line"}},
        // The bytes that once stopped the capture are text like any other.
        {"FormerControlBytes", "control-bytes",
         {std::string("\0hostsim-stop\0hostsim-flush 999", 31), "Warning: written after the control bytes"}, {}},
        // 200 MB: the first 10000 lines are kept, the rest counted.
        {"Flood", "flood", {}, {std::string(99, 'x')}, 2'000'000 - 10'000, (2'000'000 - 10'000) * 99ull},
    }),
    [](const auto& test) { return test.param.description; });

// The listing names the plug-in's output as such, and --lint reads a
// warning written in pieces as one line; --matrix and --lint still get a
// report from every child.
TEST_F(HostileInput, ListingMatrixAndLintShowThePluginsOutputApart) {
  ChildResult listing = RunChild(HOSTSIM_TOOL, {"--env", "HOSTILE_AT_LOAD=pieces,flood", HOSTILE_PLUGIN});
  EXPECT_EQ(listing.exitStatus, 0);
  EXPECT_TRUE(Contains(listing.standardOutput, "Diagnostic lines (1)\n  Warning: 3 members\n"));
  EXPECT_TRUE(Contains(listing.standardOutput, "Standard output of the plug-in (10000)\n  first line on standard output\n"));
  EXPECT_TRUE(Contains(listing.standardOutput, "  ... 1990003 more lines, "))
      << listing.standardOutput.substr(listing.standardOutput.size() - 300);

  ChildResult matrix = RunChild(HOSTSIM_TOOL, {"--matrix", "--versions", kSixteenVersions, "--env", "HOSTILE_AT_LOAD=pieces", HOSTILE_PLUGIN});
  EXPECT_EQ(matrix.exitStatus, 0) << matrix.standardError;
  EXPECT_TRUE(matrix.standardOutput.starts_with("Matrix: 16 host versions, 16 loaded")) << matrix.standardOutput;

  ChildResult lint = RunChild(HOSTSIM_TOOL, {"--lint", "--versions", kSixteenVersions, "--env", "HOSTILE_AT_LOAD=pieces", HOSTILE_PLUGIN});
  EXPECT_EQ(lint.exitStatus, 0) << lint.standardError;
  EXPECT_TRUE(Contains(lint.standardOutput, "Warning: 3 members  at every version")) << lint.standardOutput;
}

// A process the plug-in starts, even in a session of its own whose parent
// is gone, ends with the run: a pipe reader sees the end at once, and no
// such process is left.
struct DescendantCase {
  std::string description;
  std::vector<std::string> arguments;  // before the plug-in
};

void PrintTo(const DescendantCase& c, std::ostream* out) { *out << c.description; }

class DescendantTest : public HostileInput, public testing::WithParamInterface<DescendantCase> {};

TEST_P(DescendantTest, EndsWithTheRunSoAPipeReaderIsNotKept) {
  std::string marker = "HOSTSIM_TEST_MARK=" + std::to_string(getpid()) + "-descendants";
  std::string command = "exec \"$0\" \"$@\" | cat";
  std::vector<std::string> words = {"-c", command, HOSTSIM_TOOL, "--env", marker};
  words.insert(words.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  words.push_back(HOSTILE_PLUGIN);
  ChildResult run = RunChild("/bin/sh", words, 60);  // the grandchild sleeps for ten minutes
  EXPECT_FALSE(run.timedOut) << "the pipe was held open by what the plug-in started";
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_TRUE(Eventually([&] { return ProcessesMarked(marker) == 0; })) << ProcessesMarked(marker) << " left";
  EXPECT_TRUE(TemporaryFolderEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Processes, DescendantTest,
    testing::ValuesIn(std::vector<DescendantCase>{
        {"DetachedGrandchildAtLoad", {"--env", "HOSTILE_AT_LOAD=detached-grandchild"}},
        {"ChildInACall", {"--call", "Hostile.Fork"}},
        {"DetachedGrandchildrenInTheMatrix", {"--matrix", "--versions", kSixteenVersions, "--env", "HOSTILE_AT_LOAD=detached-grandchild"}},
        {"DetachedGrandchildrenInTheLint", {"--lint", "--versions", kSixteenVersions, "--env", "HOSTILE_AT_LOAD=detached-grandchild"}},
    }),
    [](const auto& test) { return test.param.description; });

// The processes a run of `arguments` has once it is under way: the tool,
// per child of --matrix a child, its keeper and its worker (as many children
// at once as there are processors), or one keeper and one worker.
std::size_t ProcessesOfARun(bool everyVersion, std::size_t extraPerWorker) {
  std::size_t children = everyVersion ? std::min<std::size_t>(16, ProcessorCount()) : 0;
  std::size_t workers = everyVersion ? children : 1;
  return 1 + children + workers * (2 + extraPerWorker);
}

// SIGINT, SIGTERM and SIGHUP during a load or a --matrix or --lint end
// every worker and whatever they started, remove every private folder, and
// exit with 128+N after one line; a long run that had begun its children
// says first what they had done.
struct InterruptionCase {
  std::string description;
  int signal;
  std::vector<std::string> arguments;  // before the plug-in
  std::string line;
  std::string soFarUnits = "";  // "runs": a line "so far: ..." in these units comes first
};

void PrintTo(const InterruptionCase& c, std::ostream* out) { *out << c.description; }

class InterruptionTest : public HostileInput, public testing::WithParamInterface<InterruptionCase> {};

TEST_P(InterruptionTest, EndsEveryProcessAndFolderAndExitsWith128PlusTheSignal) {
  const InterruptionCase& c = GetParam();
  std::string marker = "HOSTSIM_TEST_MARK=" + std::to_string(getpid()) + "-" + c.description;
  fs::path errors = folder_ / "errors";
  std::vector<std::string> words = {HOSTSIM_TOOL, "--timeout", "600", "--env", marker,
                                    "--env", "HOSTILE_AT_LOAD=detached-grandchild,loop"};
  fs::path junit = fs::path(::testing::TempDir()) / ("hostsim-interrupted-" + std::to_string(getpid()) + ".xml");
  for (const std::string& argument : c.arguments) words.push_back(argument == "{junit}" ? junit.string() : argument);
  words.push_back(HOSTILE_PLUGIN);
  pid_t tool = fork();
  if (tool == 0) {
    int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDERR_FILENO);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(HOSTSIM_TOOL, argv.data());
    _exit(127);
  }
  ASSERT_GT(tool, 0);
  bool everyVersion = c.arguments.size() > 0 && (c.arguments[0] == "--matrix" || c.arguments[0] == "--lint");
  // Each worker's detached grandchild (its parent is gone) counts too.
  std::size_t expected = ProcessesOfARun(everyVersion, 1);
  EXPECT_TRUE(Eventually([&] { return ProcessesMarked(marker) >= expected; })) << ProcessesMarked(marker);
  kill(tool, c.signal);
  int status = 0;
  waitpid(tool, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
  std::ifstream file(errors);
  std::stringstream text;
  text << file.rdbuf();
  // and no finding of what the interruption ended
  if (c.soFarUnits.empty()) {
    EXPECT_EQ(text.str(), c.line + "\n");
  } else {
    std::regex soFar("hostsim: so far: [0-9]+ of [1-9][0-9]* " + c.soFarUnits + " done, [0-9]+ findings? so far\n" +
                     c.line + "\n");
    EXPECT_TRUE(std::regex_match(text.str(), soFar)) << text.str();
  }
  EXPECT_FALSE(fs::exists(junit)) << "a report was written";
  EXPECT_TRUE(Eventually([&] { return ProcessesMarked(marker) == 0; })) << ProcessesMarked(marker) << " left";
  EXPECT_TRUE(TemporaryFolderEmpty()) << "a private folder was left behind";
  fs::remove(junit);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, InterruptionTest,
    testing::ValuesIn(std::vector<InterruptionCase>{
        {"InterruptDuringALoad", SIGINT, {}, "hostsim: stopped by SIGINT" + kLoading},
        {"TerminateDuringALoad", SIGTERM, {}, "hostsim: stopped by SIGTERM" + kLoading},
        {"HangUpDuringALoad", SIGHUP, {}, "hostsim: stopped by SIGHUP" + kLoading},
        {"InterruptDuringTheMatrix", SIGINT, {"--matrix"},
         "hostsim: stopped by SIGINT while loading the plug-in at every host version", "versions"},
        {"TerminateDuringTheLint", SIGTERM, {"--lint"},
         "hostsim: stopped by SIGTERM while loading the plug-in at every host version", "versions"},
        {"HangUpDuringTheMatrix", SIGHUP, {"--matrix", "--versions", kSixteenVersions, "--json"},
         "hostsim: stopped by SIGHUP while loading the plug-in at every host version", "versions"},
        {"InterruptDuringTheSweep", SIGINT, {"--sweep", "--json"}, "hostsim: stopped by SIGINT while sweeping the host calls", "runs"},
        {"TerminateDuringTheSweep", SIGTERM, {"--sweep", "--junit", "{junit}"},
         "hostsim: stopped by SIGTERM while sweeping the host calls", "runs"},
        {"HangUpDuringTheSweep", SIGHUP, {"--sweep"}, "hostsim: stopped by SIGHUP while sweeping the host calls", "runs"},
        {"InterruptDuringTheFuzz", SIGINT, {"--fuzz", "5"}, "hostsim: stopped by SIGINT while fuzzing the members"},
        {"TerminateDuringTheFuzz", SIGTERM, {"--fuzz", "5", "--json", "--junit", "{junit}"},
         "hostsim: stopped by SIGTERM while fuzzing the members"},
        {"HangUpDuringTheFuzz", SIGHUP, {"--fuzz", "5"}, "hostsim: stopped by SIGHUP while fuzzing the members"},
    }),
    [](const auto& test) { return test.param.description; });

// hostsim killed outright (no handler runs) still leaves nothing behind: the
// keeper of each worker sees its end and ends everything below it.
TEST_F(HostileInput, DescendantsEndWhenHostsimIsKilled) {
  std::string marker = "HOSTSIM_TEST_MARK=" + std::to_string(getpid()) + "-killed";
  pid_t tool = fork();
  if (tool == 0) {
    execl(HOSTSIM_TOOL, HOSTSIM_TOOL, "--timeout", "600", "--env", "HOSTILE_AT_LOAD=detached-grandchild,loop",
          "--env", marker.c_str(), HOSTILE_PLUGIN, static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(tool, 0);
  EXPECT_TRUE(Eventually([&] { return ProcessesMarked(marker) >= ProcessesOfARun(false, 1); }))
      << ProcessesMarked(marker);
  kill(tool, SIGKILL);
  waitpid(tool, nullptr, 0);
  EXPECT_TRUE(Eventually([&] { return ProcessesMarked(marker) == 0; })) << ProcessesMarked(marker) << " left";
}

// A plug-in that takes memory until none is left meets the limit, and the
// tool says so. Under a sanitizer its allocator reports and ends the process
// itself before any handler of the tool's runs.
TEST_F(HostileInput, MemoryBeyondTheLimitGivesOneLineAndStatusSeven) {
#if HOSTSIM_TEST_ADDRESS_SANITIZER || HOSTSIM_TEST_THREAD_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator ends the process itself when memory runs out";
#endif
  for (const auto& [limit, shown] : std::vector<std::pair<std::string, std::string>>{{"64M", "64 MiB"},
                                                                                      {"1G", "1 GiB"}}) {
    ChildResult run =
        RunChild(HOSTSIM_TOOL, {"--memory-limit", limit, "--env", "HOSTILE_AT_LOAD=grab-memory", HOSTILE_PLUGIN});
    EXPECT_EQ(run.exitStatus, 7) << limit;
    EXPECT_EQ(run.standardError, "hostsim: the plug-in went over the memory limit of " + shown + kLoading + "\n");
    EXPECT_EQ(run.standardOutput, "");
  }
  ChildResult fine = RunChild(HOSTSIM_TOOL, {"--memory-limit", "64M", DORVANE_PLUGIN});
  EXPECT_EQ(fine.exitStatus, 0) << fine.standardError;  // the shipped plug-in is far below it
  EXPECT_TRUE(TemporaryFolderEmpty());
}

// A version that goes over the memory limit is its row's failure: the table
// or the lint is written, and the run ends with status 7.
TEST_F(HostileInput, AVersionOverTheMemoryLimitIsItsRowsFailure) {
#if HOSTSIM_TEST_ADDRESS_SANITIZER || HOSTSIM_TEST_THREAD_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator ends the process itself when memory runs out";
#endif
  for (const auto& [kind, part] : std::vector<std::pair<std::string, std::string>>{
           {"--matrix", "Matrix: 2 host versions, 0 loaded"},
           {"--lint", "Failed: none: the plug-in went over the memory limit of 64 MiB"}}) {
    ChildResult run = RunChild(HOSTSIM_TOOL, {kind, "--versions", "none,2012.0", "--memory-limit", "64M", "--env",
                                              "HOSTILE_AT_LOAD=grab-memory", HOSTILE_PLUGIN});
    EXPECT_EQ(run.exitStatus, 7) << kind << run.standardError;
    EXPECT_EQ(run.standardError, "hostsim: host none: the plug-in went over the memory limit of 64 MiB" + kLoading + "\n");
    EXPECT_TRUE(Contains(run.standardOutput, part)) << run.standardOutput;
  }
}

// 200 MB of output cost the worker no more than its bound: it stays within
// a data limit of 32 MiB. (A sanitizer's allocator keeps freed memory in
// quarantine, which such a limit would count.)
TEST_F(HostileInput, AFloodOfOutputFitsASmallMemoryLimit) {
#if HOSTSIM_TEST_ADDRESS_SANITIZER || HOSTSIM_TEST_THREAD_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator keeps freed memory";
#endif
  ChildResult run = RunChild(HOSTSIM_TOOL, {"--memory-limit", "32M", "--env", "HOSTILE_AT_LOAD=flood", HOSTILE_PLUGIN});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_TRUE(Contains(run.standardOutput, "  ... 1990000 more lines, 197010000 bytes not kept\n"));
}

// On one processor the sixteen children run one at a time, each with its own
// clock: every load stays 0.3 s, so sixteen take 4.8 s in all, and a bound of
// 2 s counted from the run's start would end most of them. The fixture notes
// how many loads ran at once.
TEST_F(HostileInput, MatrixChildrenAreScheduledOnTheProcessors) {
  if (!fs::exists("/usr/bin/taskset")) GTEST_SKIP() << "no taskset here";
  fs::path overlap = fs::path(::testing::TempDir()) / ("hostsim-overlap-" + std::to_string(getpid()));
  fs::remove(overlap);
  ChildResult run = RunChild("/usr/bin/taskset", {"--cpu-list", "0", HOSTSIM_TOOL, "--matrix", "--versions",
                                                  kSixteenVersions, "--timeout", "2", "--env", "HOSTILE_AT_LOAD=overlap",
                                                  "--env", "HOSTILE_OVERLAP_FILE=" + overlap.string(), HOSTILE_PLUGIN});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_TRUE(run.standardOutput.starts_with("Matrix: 16 host versions, 16 loaded")) << run.standardOutput;
  std::ifstream counts(overlap);
  long now = -1, most = -1;
  counts >> now >> most;
  EXPECT_EQ(now, 0);
  EXPECT_EQ(most, 1) << "loads that ran at once on one processor";
  fs::remove(overlap);
}

// Under an affinity of two processors no mode runs more than two children
// at once: each load counts itself in a file the test names (overlap), and
// notes the most that ran together.
struct TwoProcessorsCase {
  std::string description;
  std::vector<std::string> arguments;
  long most = 2;  // children at once at most
};
void PrintTo(const TwoProcessorsCase& c, std::ostream* out) { *out << c.description; }
class TwoProcessorsTest : public HostileInput, public testing::WithParamInterface<TwoProcessorsCase> {};

TEST_P(TwoProcessorsTest, RunAtMostTwoChildrenAtOnce) {
  if (!fs::exists("/usr/bin/taskset")) GTEST_SKIP() << "no taskset here";
  fs::path overlap = fs::path(::testing::TempDir()) / ("hostsim-overlap-" + std::to_string(getpid()) + "-two");
  fs::remove(overlap);
  std::vector<std::string> words = {"--cpu-list", "0,1", HOSTSIM_TOOL, "--timeout", "20", "--env",
                                    "HOSTILE_AT_LOAD=overlap", "--env", "HOSTILE_OVERLAP_FILE=" + overlap.string()};
  words.insert(words.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  words.push_back(HOSTILE_PLUGIN);
  ChildResult run = RunChild("/usr/bin/taskset", words);
  EXPECT_TRUE(run.exitStatus == 0 || run.exitStatus == 1) << run.exitStatus << run.standardError;
  std::ifstream counts(overlap);
  long now = -1, most = -1;
  counts >> now >> most;
  EXPECT_EQ(now, 0);
  EXPECT_GE(most, 1);
  EXPECT_LE(most, GetParam().most) << "loads that ran at once on two processors";
  fs::remove(overlap);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TwoProcessorsTest,
    testing::ValuesIn(std::vector<TwoProcessorsCase>{
        {"Sweep", {"--sweep"}},
        {"Fuzz", {"--fuzz", "2"}},
        {"Matrix", {"--matrix", "--versions", kSixteenVersions}},
        {"Lint", {"--lint", "--versions", kSixteenVersions}},
        {"FuzzWithOneJob", {"--fuzz", "2", "--jobs", "1"}, 1},
        {"MatrixWithOneJob", {"--matrix", "--versions", kSixteenVersions, "--jobs", "1"}, 1},
    }),
    [](const auto& test) { return test.param.description; });

// A plug-in that hangs at the current host and at none hangs, the search
// takes it, at every version: it starts no further sample, where each would
// take its --timeout, and the run ends in one line after about one --timeout.
TEST_F(HostileInput, TheSearchStopsWhereEveryFirstSampleTimesOut) {
  fs::path overlap = fs::path(::testing::TempDir()) / ("hostsim-overlap-" + std::to_string(getpid()) + "-hang");
  fs::remove(overlap);
  for (const char* kind : {"--matrix", "--lint"}) {
    ChildResult run = RunChild(HOSTSIM_TOOL, {kind, "--timeout", "0.5", "--jobs", "2", "--env",
                                              "HOSTILE_AT_LOAD=overlap,loop", "--env",
                                              "HOSTILE_OVERLAP_FILE=" + overlap.string(), HOSTILE_PLUGIN});
    EXPECT_EQ(run.exitStatus, 4) << kind;
    EXPECT_EQ(run.standardError, "hostsim: timed out after 0.5 seconds" + kLoading + "\n") << kind;
    std::ifstream counts(overlap);
    long now = -1, most = -1, loads = -1;
    counts >> now >> most >> loads;
    // A worker that meets its bound before the plug-in's code runs (a slow
    // start under a sanitizer on a busy machine) counts no load.
    EXPECT_GE(loads, 1) << kind;
    EXPECT_LE(loads, 2) << kind << ": the current host and none, and no further version";
    fs::remove(overlap);
  }
}

// hostsim's own failure to start a process (a worker, a child, a thread) is
// its own error: status 8 and one line, never a finding of the plug-in's.
// The system refuses the processes: hostsim runs as another user whose
// limit is one process or two (the limit holds for root only through
// another user).
TEST(CannotRun, AProcessTheSystemRefusesIsHostsimsErrorNotAFinding) {
#if HOSTSIM_TEST_ADDRESS_SANITIZER || HOSTSIM_TEST_THREAD_SANITIZER
  GTEST_SKIP() << "the sanitizer's leak check at exit needs a process of its own";
#endif
  if (geteuid() != 0 || !fs::exists("/usr/bin/setpriv") || !fs::exists("/usr/bin/prlimit")) {
    GTEST_SKIP() << "needs root, setpriv and prlimit to run as a user with a process limit";
  }
  for (const char* limit : {"--nproc=1", "--nproc=2"}) {
    for (const std::vector<std::string>& mode :
         std::vector<std::vector<std::string>>{{},
                                               {"--sweep", "--jobs", "1"},
                                               {"--fuzz", "3", "--jobs", "1"},
                                               {"--matrix", "--versions", "2012.0", "--jobs", "1"},
                                               {"--lint", "--versions", "2012.0", "--jobs", "1"}}) {
      std::vector<std::string> words = {"--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/prlimit",
                                        limit, HOSTSIM_TOOL};
      words.insert(words.end(), mode.begin(), mode.end());
      words.push_back(DORVANE_PLUGIN);
      ChildResult run = RunChild("/usr/bin/setpriv", words);
      std::string what = std::string(limit) + (mode.empty() ? "" : " " + mode[0]);
      EXPECT_EQ(run.exitStatus, 8) << what << ": " << run.standardError;
      EXPECT_EQ(run.standardOutput, "") << what;
      EXPECT_TRUE(run.standardError.starts_with("hostsim: cannot start a ")) << what << ": " << run.standardError;
      EXPECT_EQ(std::count(run.standardError.begin(), run.standardError.end(), '\n'), 1) << what;
    }
  }
}

// A temporary folder that fills up while the copy is made is named.
TEST_F(HostileInput, AFullTemporaryFolderIsNamed) {
  std::optional<ChildResult> full = RunWithMountedTmpdir("size=64k", folder_ / "small");
  if (!full) GTEST_SKIP() << "no private mounts here";
  EXPECT_EQ(full->exitStatus, 2);
  EXPECT_TRUE(full->standardError.starts_with("hostsim: the temporary folder " + (folder_ / "small").string() +
                                              " (TMPDIR) cannot take a private copy of "))
      << full->standardError;
  EXPECT_TRUE(Contains(full->standardError, ": No space left on device\n")) << full->standardError;
}

}  // namespace
}  // namespace hostsim::cli
