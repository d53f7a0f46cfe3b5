// hostsim against hostile plug-ins and inputs: whatever the plug-in does
// (loop, exit, abort, fork, crash at unload, write to its streams or into the
// worker's channel, grab memory, call the host from a thread of its own) and
// whatever it is pointed at (FIFOs, devices, huge, growing, truncated or
// foreign files, unusable or full temporary folders, closed or failing
// streams), it ends with one line and a status of its own, leaves no process
// and nothing in the temporary folder.
//
// For the test presets: every test here spawns processes and is POSIX-only
// (fork, signals, ELF files, private mounts); the ones whose names end in
// "Slow" take seconds each.
#include <gtest/gtest.h>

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
#include <thread>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/cli/child_process.h"
#include "tests/support/text_lines.h"

extern char** environ;

namespace hostsim::cli {
namespace {

// A fixed set of sixteen host versions, for the runs that count their children.
constexpr const char* kSixteenVersions = "2010.00..2010.15";

// The machine of the "other machine" fixture: not the one these tests run on.
#if defined(__aarch64__)
constexpr const char* kOtherMachine = "x86-64";
#else
constexpr const char* kOtherMachine = "AArch64 (64-bit Arm)";
#endif

namespace fs = std::filesystem;

using hostsim::support::Contains;
using hostsim::support::Lines;

// A fresh folder per test, made TMPDIR for hostsim, with the files the cases
// name as "{fifo}", "{huge}" and so on.
class HostileInput : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("hostsim-hostile-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "tmp");
    const char* previous = std::getenv("TMPDIR");
    if (previous) previousTmpdir_ = previous;
    setenv("TMPDIR", (folder_ / "tmp").c_str(), 1);
  }
  void TearDown() override {
    if (previousTmpdir_) {
      setenv("TMPDIR", previousTmpdir_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // The file a placeholder names, made on first use.
  std::string File(const std::string& name) {
    fs::path path = folder_ / name.substr(1, name.size() - 2);
    if (fs::exists(path)) return path.string();
    if (name == "{fifo}") {
      mkfifo(path.c_str(), 0600);
    } else if (name == "{socket}") {
      int listener = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address = {};
      address.sun_family = AF_UNIX;
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
      bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
      close(listener);
    } else if (name == "{huge}") {
      std::ofstream{path};
      fs::resize_file(path, (std::uintmax_t{1} << 30) + 1);  // sparse: no disk used
    } else if (name == "{truncated}") {
      fs::copy_file(DORVANE_PLUGIN, path);
      fs::resize_file(path, 32768);  // inside its segments
    } else if (name == "{arm64}") {
      // e_machine: another machine than this one, AArch64 (or x86-64 on AArch64)
      CopyWithBytes(path, 18, kOtherMachine == std::string_view("x86-64") ? std::string{'\x3E', '\0'}
                                                                       : std::string{'\xB7', '\0'});
    } else if (name == "{pe}") {
      std::ofstream(path) << "MZ\x90" << std::string(200, '\0');
    } else if (name == "{empty}") {
      std::ofstream{path};
    } else if (name == "{regular}") {
      std::ofstream(path) << "not a folder\n";
    } else if (name == "{newline}") {
      path = folder_ / "new\nline.so";
    }
    return path.string();
  }

  void CopyWithBytes(const fs::path& path, std::streamoff at, const std::string& bytes) {
    fs::copy_file(DORVANE_PLUGIN, path);
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(at);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  std::vector<std::string> Resolve(const std::vector<std::string>& words) {
    std::vector<std::string> resolved;
    for (const std::string& word : words) {
      resolved.push_back(word.starts_with("{") && word.ends_with("}") ? File(word) : word);
    }
    return resolved;
  }

  bool TemporaryFolderEmpty() const { return fs::is_empty(folder_ / "tmp"); }

  fs::path folder_;
  std::optional<std::string> previousTmpdir_;
};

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

const std::string kLoading = " while loading the plug-in";

INSTANTIATE_TEST_SUITE_P(
    Plugins, HostileCaseTest,
    testing::ValuesIn(std::vector<HostileCase>{
        {"LoopAtLoad", {"--timeout", "0.5", "--env", "HOSTILE_AT_LOAD=loop", HOSTILE_PLUGIN}, 4,
         "hostsim: timed out after 0.5 seconds" + kLoading},
        {"LoopInCall", {"--timeout", "0.5", "--call", "Hostile.Loop", HOSTILE_PLUGIN}, 4,
         "hostsim: timed out after 0.5 seconds while calling Hostile.Loop"},
        {"MatrixChildLoops", {"--matrix", "--timeout", "0.5", "--env", "HOSTILE_AT_LOAD=loop", HOSTILE_PLUGIN}, 4,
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
        {"MatrixChildExits", {"--matrix", "--env", "HOSTILE_AT_LOAD=exit0", HOSTILE_PLUGIN}, 3,
         "hostsim: the plug-in ended the process with exit status 0" + kLoading},
        {"LintChildExits", {"--lint", "--env", "HOSTILE_AT_LOAD=exit7", HOSTILE_PLUGIN}, 3,
         "hostsim: the plug-in ended the process with exit status 7" + kLoading},
        // The forked child sleeps for minutes holding the streams: the run must not wait for it.
        {"ForkInCall", {"--call", "Hostile.Fork", HOSTILE_PLUGIN}, 0, "", "Hostile.Fork -> 1 (Integer)\n"},
        {"MatrixChildrenFork", {"--matrix", "--env", "HOSTILE_AT_LOAD=fork", HOSTILE_PLUGIN}, 0, "",
         "Matrix: 3 host version intervals (the sampled range 2000.0 to the current host, bisected to thousandths, "
         "and none and nan), 3 loaded"},
        {"LintChildrenFork", {"--lint", "--env", "HOSTILE_AT_LOAD=fork", HOSTILE_PLUGIN}, 0, "",
         "Lint at 3 host version intervals: 0 distinct lines"},
        {"RecordOnThePluginsStack", {"--env", "HOSTILE_AT_LOAD=stack-record", "--json", HOSTILE_PLUGIN}, 0, "", "{"},
        {"ObjectOfTheDeclaredClass", {"--call", "Hostile.Take(new Hostile)", HOSTILE_PLUGIN}, 0, "",
         "Hostile.Take(new Hostile) -> 1 (Integer)\n"},
        {"ObjectOfAnotherClass", {"--call", "Hostile.Take(new Bystander)", HOSTILE_PLUGIN}, 2,
         "hostsim: --call \"Hostile.Take(new Bystander)\": argument 1 (other) of Hostile.Take is declared Hostile "
         "and cannot take an object of class Bystander"},
        // An exit handler that runs once the report is made does not make it the tool's status.
        {"ExitHandlerAfterTheReport", {"--env", "HOSTILE_AT_LOAD=exit7-at-exit", HOSTILE_PLUGIN}, 6,
         "hostsim: the plug-in ended the process with exit status 7 while ending, after the report was made",
         "libcli_hostile_plugin.so: 2 classes registered"},
        // Frames of the worker's old shape, written to every descriptor, are passed over.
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

// A crash after the load is not reported as one while loading. The library
// stays loaded, as the host leaves its plug-ins, so its exit handler runs at
// the end of the worker, after the report: the listing stands, the status is
// that of a worker that ended otherwise.
TEST_F(HostileInput, CrashAtUnloadNamesAPhaseAfterTheLoad) {
  ChildResult run = RunChild(HOSTSIM_TOOL, {"--env", "HOSTILE_AT_LOAD=crash-at-unload", HOSTILE_PLUGIN});
  EXPECT_EQ(run.exitStatus, 6);
  EXPECT_EQ(run.standardError, "hostsim: the process stopped with SIGSEGV while ending, after the report was made\n");
  EXPECT_TRUE(run.standardOutput.starts_with("libcli_hostile_plugin.so: 2 classes")) << run.standardOutput;
  EXPECT_TRUE(TemporaryFolderEmpty());
}

// Files that are not a plug-in this host can load, refused before they are
// copied or mapped, or while copied.
struct FileLineCase {
  std::string description;
  std::string file;
  std::string part;
};

class FileLineTest : public HostileInput, public testing::WithParamInterface<FileLineCase> {};

TEST_P(FileLineTest, NamesWhatIsWrongWithTheFile) {
  const FileLineCase& c = GetParam();
  ChildResult run = RunChild(HOSTSIM_TOOL, {c.file.starts_with("{") ? File(c.file) : c.file});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.standardOutput, "");
  std::vector<std::string> lines = Lines(run.standardError);
  ASSERT_EQ(lines.size(), 1u) << run.standardError;
  EXPECT_TRUE(lines[0].starts_with("hostsim: ")) << lines[0];
  EXPECT_TRUE(Contains(lines[0], c.part)) << lines[0];
  EXPECT_TRUE(TemporaryFolderEmpty());
}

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
        {"OtherMachine", "{arm64}", std::string("built for ") + kOtherMachine + "; this host runs "},
        {"WindowsLibrary", "{pe}", "a Windows library (PE), not an ELF shared object"},
    }),
    [](const auto& test) { return test.param.description; });

// Error lines stay one physical line, whatever the user's text holds.
struct OneLineCase {
  std::string description;
  std::vector<std::string> arguments;
  std::string part;  // what the line must hold, escaped
};

class OneLineTest : public HostileInput, public testing::WithParamInterface<OneLineCase> {};

TEST_P(OneLineTest, EscapesAndCapsUserText) {
  const OneLineCase& c = GetParam();
  ChildResult run = RunChild(HOSTSIM_TOOL, Resolve(c.arguments));
  EXPECT_EQ(run.exitStatus, 2);
  std::vector<std::string> lines = Lines(run.standardError);
  ASSERT_EQ(lines.size(), 1u) << run.standardError;
  EXPECT_TRUE(Contains(lines[0], c.part)) << lines[0];
  // The user's text is cut at 200 bytes (escaped, at most four times as long), the line around it short.
  EXPECT_LE(lines[0].size(), 4 * 200 + 120u) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    Texts, OneLineTest,
    testing::ValuesIn(std::vector<OneLineCase>{
        {"Path", {"{newline}"}, "no such file: "},
        {"Call", {"--call", "NSTimeZoneZVK.Name\nx", DORVANE_PLUGIN}, "--call \"NSTimeZoneZVK.Name\\nx\""},
        {"Environment", {"--env", "A\nB\x01", DORVANE_PLUGIN}, "--env: \"A\\nB\\x01\" is not NAME=VALUE"},
        {"HostVersion", {"--host-version", "2019\n01", DORVANE_PLUGIN}, "--host-version: \"2019\\n01\""},
        {"UnknownFlag", {"--fro\nb", DORVANE_PLUGIN}, "--fro\\nb"},
        {"LongCall", {"--call", "NSTimeZoneZVK." + std::string(100000, 'a'), DORVANE_PLUGIN}, "aaa..."},
        {"LongPath", {"/" + std::string(3000, 'p') + ".so"}, " /ppp"},
        {"LongEnvironmentSetting", {"--env", std::string(3000, 'e'), DORVANE_PLUGIN}, "eee..."},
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


// What the plug-in writes to its standard streams is its output, in the
// listing and the JSON, as lines, within a bound; never the tool's.
struct OutputCase {
  std::string description;
  std::string modes;                     // HOSTILE_AT_LOAD
  std::vector<std::string> log;          // the diagnostic lines (standard error)
  std::vector<std::string> output;       // the standard output, as far as it is compared
  std::uint64_t outputLinesNotKept = 0;
  std::uint64_t outputBytesNotKept = 0;
};

void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.description; }

class OutputCaseTest : public HostileInput, public testing::WithParamInterface<OutputCase> {};

TEST_P(OutputCaseTest, ComesBackAsThePluginsLinesInValidJson) {
  const OutputCase& c = GetParam();
  ChildResult run = RunChild(HOSTSIM_TOOL, {"--json", "--env", "HOSTILE_AT_LOAD=" + c.modes, HOSTILE_PLUGIN});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardError, "");
  nlohmann::json report = nlohmann::json::parse(run.standardOutput, nullptr, false);
  ASSERT_TRUE(report.is_object()) << run.standardOutput.substr(0, 200);
  EXPECT_EQ(report["log"].get<std::vector<std::string>>(), c.log);
  std::vector<std::string> output = report["output"];
  if (c.outputLinesNotKept == 0) {
    EXPECT_EQ(output, c.output);
  } else {
    ASSERT_FALSE(output.empty());
    EXPECT_EQ(output.front(), c.output.front());
  }
  EXPECT_EQ(report["notKept"]["output"]["lines"], c.outputLinesNotKept);
  EXPECT_EQ(report["notKept"]["output"]["bytes"], c.outputBytesNotKept);
}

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

  ChildResult lint = RunChild(HOSTSIM_TOOL, {"--lint", "--env", "HOSTILE_AT_LOAD=pieces", HOSTILE_PLUGIN});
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
        {"DetachedGrandchildrenInTheMatrix", {"--matrix", "--env", "HOSTILE_AT_LOAD=detached-grandchild"}},
        {"DetachedGrandchildrenInTheLint", {"--lint", "--env", "HOSTILE_AT_LOAD=detached-grandchild"}},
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
// exit with 128+N after one line.
struct InterruptionCase {
  std::string description;
  int signal;
  std::vector<std::string> arguments;  // before the plug-in
  std::string line;
};

void PrintTo(const InterruptionCase& c, std::ostream* out) { *out << c.description; }

class InterruptionTest : public HostileInput, public testing::WithParamInterface<InterruptionCase> {};

TEST_P(InterruptionTest, EndsEveryProcessAndFolderAndExitsWith128PlusTheSignal) {
  const InterruptionCase& c = GetParam();
  std::string marker = "HOSTSIM_TEST_MARK=" + std::to_string(getpid()) + "-" + c.description;
  fs::path errors = folder_ / "errors";
  std::vector<std::string> words = {HOSTSIM_TOOL, "--timeout", "600", "--env", marker,
                                    "--env", "HOSTILE_AT_LOAD=detached-grandchild,loop"};
  words.insert(words.end(), c.arguments.begin(), c.arguments.end());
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
  bool everyVersion = c.arguments != std::vector<std::string>{};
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
  EXPECT_EQ(text.str(), c.line + "\n");
  EXPECT_TRUE(Eventually([&] { return ProcessesMarked(marker) == 0; })) << ProcessesMarked(marker) << " left";
  EXPECT_TRUE(TemporaryFolderEmpty()) << "a private folder was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, InterruptionTest,
    testing::ValuesIn(std::vector<InterruptionCase>{
        {"InterruptDuringALoad", SIGINT, {}, "hostsim: stopped by SIGINT" + kLoading},
        {"TerminateDuringALoad", SIGTERM, {}, "hostsim: stopped by SIGTERM" + kLoading},
        {"HangUpDuringALoad", SIGHUP, {}, "hostsim: stopped by SIGHUP" + kLoading},
        {"InterruptDuringTheMatrix", SIGINT, {"--matrix"},
         "hostsim: stopped by SIGINT while loading the plug-in at every host version"},
        {"TerminateDuringTheLint", SIGTERM, {"--lint"},
         "hostsim: stopped by SIGTERM while loading the plug-in at every host version"},
        {"HangUpDuringTheMatrix", SIGHUP, {"--matrix", "--json"},
         "hostsim: stopped by SIGHUP while loading the plug-in at every host version"},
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

// On one processor the sixteen children run one at a time, each with its own
// clock: every load stays 0.3 s, so sixteen take 4.8 s in all, and a bound of
// 2 s counted from the run's start would end most of them. The fixture notes
// how many loads ran at once.
TEST_F(HostileInput, MatrixChildrenAreScheduledOnTheProcessors) {
  if (!fs::exists("/usr/bin/taskset")) GTEST_SKIP() << "no taskset here";
  fs::path overlap = fs::path(::testing::TempDir()) / ("hostsim-overlap-" + std::to_string(getpid()));
  fs::remove(overlap);
  ChildResult run = RunChild("/usr/bin/taskset", {"--cpu-list", "0", HOSTSIM_TOOL, "--matrix", "--versions", kSixteenVersions,
                                                  "--timeout", "2", "--env", "HOSTILE_AT_LOAD=overlap",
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

// A version that fails fails the whole run with its status; the table or
// the lint is still written, with the failed rows in it.
TEST_F(HostileInput, AFailedVersionFailsTheRunWithItsStatus) {
  for (const auto& [kind, part] : std::vector<std::pair<std::string, std::string>>{
           {"--matrix", "\n2012.0 "}, {"--lint", "\nFailed: none: timed out after 0.5 seconds"}}) {
    ChildResult run = RunChild(HOSTSIM_TOOL, {kind, "--timeout", "0.5", "--env", "HOSTILE_AT_LOAD=loop-before-2012",
                                              HOSTILE_PLUGIN});
    EXPECT_EQ(run.exitStatus, 4) << kind;
    EXPECT_EQ(run.standardError, "hostsim: host none: timed out after 0.5 seconds" + kLoading + "\n") << kind;
    EXPECT_TRUE(Contains(run.standardOutput, part)) << run.standardOutput;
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
