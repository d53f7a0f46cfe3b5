// hostsim against hostile plug-ins and inputs: whatever the plug-in does
// (loop, exit, abort, fork, crash at unload) and whatever it is pointed at
// (FIFOs, devices, huge, growing, truncated or foreign files, unusable
// temporary folders, closed or failing streams), it ends with one line and a
// status of its own, and leaves nothing in the temporary folder.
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

#include "hostsim/cli/child_process.h"
#include "tests/support/text_lines.h"

extern char** environ;

namespace hostsim::cli {
namespace {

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
         "Matrix: 16 host versions, 16 loaded"},
        {"LintChildrenFork", {"--lint", "--env", "HOSTILE_AT_LOAD=fork", HOSTILE_PLUGIN}, 0, "",
         "Lint at 16 host versions"},
        {"RecordOnThePluginsStack", {"--env", "HOSTILE_AT_LOAD=stack-record", "--json", HOSTILE_PLUGIN}, 0, "", "{"},
        {"ObjectOfTheDeclaredClass", {"--call", "Hostile.Take(new Hostile)", HOSTILE_PLUGIN}, 0, "",
         "Hostile.Take(new Hostile) -> 1 (Integer)\n"},
        {"ObjectOfAnotherClass", {"--call", "Hostile.Take(new Bystander)", HOSTILE_PLUGIN}, 2,
         "hostsim: --call \"Hostile.Take(new Bystander)\": argument 1 (other) of Hostile.Take is declared Hostile "
         "and cannot take an object of class Bystander"},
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
  EXPECT_LE(lines[0].size(), 4200u);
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
