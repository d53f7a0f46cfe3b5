// The hostile-input cases that only POSIX has, each for its reason: FIFOs,
// sockets, devices and /proc files as plug-in paths; a newline in a file name;
// TMPDIR's own rules and private tmpfs mounts; streams closed by a shell,
// /dev/full; processes found through /proc; sanitizer reports. Windows has
// its counterparts, where there are any, in win32/hostile_system_test.cpp.
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hostsim/cli/child_process.h"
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
  // The tool, a child per version and each child's worker.
  EXPECT_TRUE(Eventually([&] { return ProcessesMarked(marker) >= 33; })) << ProcessesMarked(marker);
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

}  // namespace
}  // namespace hostsim::cli
