// The hostile-input cases with Windows's own means: files of the other
// system's kind, folders, and processes watched through a marker file that
// every process of a run holds open (there is no /proc to count them in).
// What only POSIX has (FIFOs, sockets, devices, TMPDIR's rules and mounts,
// /dev/full, a newline in a file name) is in posix/hostile_system_test.cpp.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "hostsim/cli/supervision/child_process.h"
#include "hostsim/platform/win32/system_text.h"
#include "tests/cli/hostile_input.h"
#include "tests/support/text_lines.h"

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
        {"Folder", "{folder}", "not a regular file: "},
        {"Huge", "{huge}", "too large for a plug-in: "},
        {"Empty", "{empty}", "the file is empty or too short to be a library"},
        {"Truncated", "{truncated}", "not a loadable library: "},
        {"Text", "{regular}", "not a Windows library (no MZ header)"},
        {"OtherMachine", "{arm64}", std::string("built for ") + kSystemWords.otherMachine + "; this host runs "},
        {"LinuxLibrary", "{elf}", "a Linux library (ELF), not a Windows DLL"},
    }),
    [](const auto& test) { return test.param.description; });

// The longest argument a Windows command line leaves room for, with the
// worker's own argument.
INSTANTIATE_TEST_SUITE_P(
    SystemTexts, OneLineTest,
    testing::ValuesIn(std::vector<OneLineCase>{
        {"LongCall", {"--call", "NSTimeZoneZVK." + std::string(30000, 'a'), DORVANE_PLUGIN}, "aaa..."},
    }),
    [](const auto& test) { return test.param.description; });

// Standard error is part of the plug-in's output here (its diagnostic stream
// is the debugger output), in the order written.
TEST_P(OutputCaseTest, ComesBackAsThePluginsLinesInValidJson) { ExpectOutputCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Streams, OutputCaseTest,
    testing::ValuesIn(std::vector<OutputCase>{
        {"LinesWrittenInPieces", "pieces", {},
         {"first line on standard output", "second line, in two writes", "Warning: 3 members", "a partial last line"}},
        {"FormerControlBytes", "control-bytes", {},
         {std::string("\0hostsim-stop\0hostsim-flush 999", 31), "Warning: written after the control bytes"}},
        {"Flood", "flood", {}, {std::string(99, 'x')}, 2'000'000 - 10'000, (2'000'000 - 10'000) * 99ull},
    }),
    [](const auto& test) { return test.param.description; });

// hostsim started directly (no job of the test's around it, so what ends its
// descendants is hostsim's own doing), its standard streams on the null
// device or on `output`.
class ToolProcess {
 public:
  explicit ToolProcess(const std::vector<std::string>& arguments, HANDLE output = nullptr) {
    std::wstring line = L"\"" + platform::WideFromUtf8(HOSTSIM_TOOL) + L"\"";
    for (const std::string& argument : arguments) line += L" \"" + platform::WideFromUtf8(argument) + L"\"";
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    null_ = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                        OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null_;
    startup.hStdOutput = output ? output : null_;
    startup.hStdError = null_;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                       &process)) {
      CloseHandle(process.hThread);
      process_ = process.hProcess;
    }
  }
  ~ToolProcess() {
    if (process_) {
      TerminateProcess(process_, 1);
      CloseHandle(process_);
    }
    CloseHandle(null_);
  }
  bool Started() const { return process_ != nullptr; }
  // The exit code, or -1 when it did not end within `seconds`.
  long Wait(DWORD seconds) {
    if (WaitForSingleObject(process_, seconds * 1000) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return static_cast<long>(code);
  }
  void Kill() { TerminateProcess(process_, 9); }

 private:
  HANDLE process_ = nullptr;
  HANDLE null_ = nullptr;
};

// Whether a process still holds the marker file open: an open that shares
// nothing fails while any does.
bool MarkerHeld(const fs::path& marker) {
  HANDLE file = CreateFileW(marker.wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

// Waits, within a bound, until `done` holds.
template <typename Condition>
bool Eventually(Condition done) {
  for (int turn = 0; turn < 600; ++turn) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

TEST_F(HostileInput, MatrixChildrenEndWhenHostsimIsKilled) {
  fs::path marker = folder_ / "marker";
  // Two children: enough to show that every worker ends, and few to start
  // under Wine on a busy machine.
  ToolProcess tool({"--matrix", "--versions", "current,nan", "--timeout", "600", "--env", "HOSTILE_AT_LOAD=sleep",
                    "--env", "HOSTILE_MARK=" + marker.string(), HOSTILE_PLUGIN});
  ASSERT_TRUE(tool.Started());
  EXPECT_TRUE(Eventually([&] { return MarkerHeld(marker); })) << "no worker reached the load";
  tool.Kill();
  EXPECT_TRUE(Eventually([&] { return !MarkerHeld(marker); })) << "a worker outlived hostsim";
}

// The plug-in's child (hostsim's own program again, sleeping in this plug-in)
// holds the marker before the call returns; it ends with the run, by
// hostsim's job, not the test's.
TEST_F(HostileInput, DescendantsEndWithTheRun) {
  fs::path marker = folder_ / "marker";
  ToolProcess tool({"--env", "HOSTILE_MARK=" + marker.string(), "--call", "Hostile.Fork", HOSTILE_PLUGIN});
  ASSERT_TRUE(tool.Started());
  EXPECT_EQ(tool.Wait(120), 0);
  EXPECT_TRUE(fs::exists(marker)) << "the plug-in's child never made the marker";
  EXPECT_TRUE(Eventually([&] { return !MarkerHeld(marker); })) << "the plug-in's child outlived the run";
}

TEST_F(HostileInput, ClosedStreamsNeitherHangNorFail) {
  // The standard handles of a program started without any.
  std::wstring line = L"\"" + platform::WideFromUtf8(HOSTSIM_TOOL) + L"\" \"" +
                      platform::WideFromUtf8(DORVANE_PLUGIN) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                             &startup, &process));
  CloseHandle(process.hThread);
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 120 * 1000), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  EXPECT_EQ(code, 0u);
}

TEST_F(HostileInput, AClosedPipeGivesStatusFive) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inheritable, 0));
  CloseHandle(readEnd);  // nobody reads
  ToolProcess tool({DORVANE_PLUGIN}, writeEnd);
  CloseHandle(writeEnd);
  ASSERT_TRUE(tool.Started());
  EXPECT_EQ(tool.Wait(120), 5);
}

// An exit is told from an exception as the system tells them, not by the
// code: ExitProcess with an exception's code or abort's is an exit, an
// exception with that code a stop.
TEST_F(HostileInput, AnExitWithAnExceptionsCodeIsAnExit) {
  struct Case {
    std::string call;
    std::string line;
  };
  for (const Case& c : std::vector<Case>{
           {"Hostile.SystemExit(3221225477)", "the plug-in ended the process with exit status -1073741819"},
           {"Hostile.SystemExit(1073741845)", "the plug-in ended the process with exit status 1073741845"},
           {"Hostile.Crash", "the process stopped with EXCEPTION_ACCESS_VIOLATION"},
           {"Hostile.Abort", "the plug-in aborted the process"},
       }) {
    ChildResult run = RunChild(HOSTSIM_TOOL, {"--call", c.call, HOSTILE_PLUGIN});
    EXPECT_EQ(run.exitStatus, 3) << c.call;
    EXPECT_EQ(run.standardError, "hostsim: " + c.line + " while calling " + c.call + "\n");
  }
}

}  // namespace
}  // namespace hostsim::cli
