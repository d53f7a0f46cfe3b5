// Child processes started in a job object (win32/process_start.h), their two
// output streams read by one thread each so that neither pipe fills up; the
// job ends them, and whatever they started, on a time-out or when the call
// returns.
#include "hostsim/cli/supervision/child_process.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "hostsim/cli/supervision/win32/process_start.h"
#include "hostsim/platform/win32/system_text.h"

namespace hostsim::cli {

namespace {

void Drain(HANDLE pipe, std::string& sink) {
  char buffer[1 << 14];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) sink.append(buffer, got);
}

struct ExceptionName {
  DWORD code;
  const char* name;
};
constexpr ExceptionName kExceptionNames[] = {
    {EXCEPTION_ACCESS_VIOLATION, "EXCEPTION_ACCESS_VIOLATION"},
    {EXCEPTION_STACK_OVERFLOW, "EXCEPTION_STACK_OVERFLOW"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "EXCEPTION_ILLEGAL_INSTRUCTION"},
    {EXCEPTION_PRIV_INSTRUCTION, "EXCEPTION_PRIV_INSTRUCTION"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {EXCEPTION_IN_PAGE_ERROR, "EXCEPTION_IN_PAGE_ERROR"},
    {EXCEPTION_DATATYPE_MISALIGNMENT, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {EXCEPTION_NONCONTINUABLE_EXCEPTION, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {STATUS_STACK_BUFFER_OVERRUN, "STATUS_STACK_BUFFER_OVERRUN (a fast fail)"},
    {0xC0000602, "STATUS_FAIL_FAST_EXCEPTION"},
    {0xE06D7363, "an unhandled C++ exception"},
};

}  // namespace

std::string DescribeSignal(int signal) {
  auto code = static_cast<DWORD>(signal);
  for (const ExceptionName& known : kExceptionNames) {
    if (known.code == code) return known.name;
  }
  char text[32];
  std::snprintf(text, sizeof text, "exception 0x%08lX", static_cast<unsigned long>(code));
  return text;
}

std::size_t ProcessorCount() {
  // The process's affinity mask (within its processor group), as start /affinity sets it.
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    std::size_t count = 0;
    for (DWORD_PTR mask = process; mask != 0; mask &= mask - 1) ++count;
    return count;
  }
  DWORD count = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  return count > 0 ? count : 1;
}

std::string SelfExecutable() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD size = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (size == 0) return {};
    if (size < path.size()) {
      path.resize(size);
      break;
    }
    path.resize(path.size() * 2);
  }
  return platform::Utf8FromWide(path);
}

ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments, double timeoutSeconds) {
  using Clock = std::chrono::steady_clock;
  // The bound holds from here: the creation itself counts.
  Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(timeoutSeconds > 0 ? timeoutSeconds : 0));
  auto left = [&]() -> DWORD {
    if (timeoutSeconds <= 0) return INFINITE;
    auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0;
  };
  ChildResult result;
  if (program.empty()) {
    result.failure = "cannot find the running executable";
    return result;
  }
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE outputRead = nullptr, outputWrite = nullptr, errorRead = nullptr, errorWrite = nullptr;
  if (!CreatePipe(&outputRead, &outputWrite, &inheritable, 0) || !CreatePipe(&errorRead, &errorWrite, &inheritable, 0)) {
    result.failure = "cannot make a pipe: " + platform::SystemMessage(GetLastError());
    for (HANDLE handle : {outputRead, outputWrite}) if (handle) CloseHandle(handle);
    return result;
  }
  // Only the child's ends are inherited.
  SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errorRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE input = InheritableCopy(nullptr, GENERIC_READ);

  auto started = StartInJob(program, arguments, {input, outputWrite, errorWrite}, {}, {}, left());
  if (const auto* failure = std::get_if<std::string>(&started)) {
    CloseHandle(outputRead);
    CloseHandle(errorRead);
    if (*failure == kStartTimedOut) {
      result.timedOut = true;
    } else {
      result.failure = *failure;
    }
    return result;
  }
  StartedChild child = std::get<StartedChild>(started);

  std::thread output([&] { Drain(outputRead, result.standardOutput); });
  std::thread errors([&] { Drain(errorRead, result.standardError); });
  if (WaitForSingleObject(child.process, left()) == WAIT_TIMEOUT) {
    result.timedOut = true;
    TerminateProcess(child.process, 1);
    WaitForSingleObject(child.process, INFINITE);
  }
  // Whatever the child started and left holding its pipes ends with the job.
  TerminateJobObject(child.job, 1);
  output.join();
  errors.join();
  CloseHandle(outputRead);
  CloseHandle(errorRead);
  CloseHandle(child.job);

  DWORD code = 0;
  GetExitCodeProcess(child.process, &code);
  CloseHandle(child.process);
  if (result.timedOut) return result;
  // A process that an exception ended has that exception's status as its exit code.
  if (code >= 0xC0000000u) {
    result.signal = static_cast<int>(code);
  } else {
    result.exitStatus = static_cast<int>(code);
  }
  return result;
}

}  // namespace hostsim::cli
