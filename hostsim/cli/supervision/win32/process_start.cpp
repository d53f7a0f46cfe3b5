// CreateProcessW suspended, with a handle list, into a job object; on a
// thread of its own, so that a creation that never returns cannot hold up the
// caller.
#include "hostsim/cli/supervision/win32/process_start.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "hostsim/cli/supervision/supervision_policy.h"
#include "hostsim/cli/supervision/win32/passing_errors.h"
#include "hostsim/platform/win32/system_text.h"

namespace hostsim::cli {
namespace {

using platform::SystemMessage;
using platform::WideFromUtf8;

// One argument as the C runtime's parser splits it back: quoted, with
// backslashes doubled where a quote follows them.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
  if (!line.empty()) line += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

HANDLE MakeJob(const JobLimits& limits) {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (!job) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION information{};
  DWORD& flags = information.BasicLimitInformation.LimitFlags;
  flags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
  if (limits.processes) {
    flags |= JOB_OBJECT_LIMIT_ACTIVE_PROCESS;
    information.BasicLimitInformation.ActiveProcessLimit = limits.processes;
  }
  if (limits.memoryBytes) {
    flags |= JOB_OBJECT_LIMIT_JOB_MEMORY;
    information.JobMemoryLimit = static_cast<SIZE_T>(limits.memoryBytes);
  }
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &information, sizeof information);
  return job;
}

// What the creating thread and the caller share; whichever is last frees it.
struct Creation {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool abandoned = false;
  StartedChild child;
  std::string failure;
};

void Create(const std::shared_ptr<Creation>& creation, const std::wstring& program, std::wstring commandLine,
            StandardHandles handles, std::vector<HANDLE> inherited, JobLimits limits) {
  SIZE_T listSize = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
  std::vector<unsigned char> listStorage(listSize);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listStorage.data());
  bool restricted = InitializeProcThreadAttributeList(attributes, 1, 0, &listSize) &&
                    UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                              inherited.size() * sizeof(HANDLE), nullptr, nullptr);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = handles.input;
  startup.StartupInfo.hStdOutput = handles.output;
  startup.StartupInfo.hStdError = handles.error;
  if (restricted) startup.lpAttributeList = attributes;
  PROCESS_INFORMATION process{};
  DWORD startError = StartTryingAgain(
      [&]() -> DWORD {
        BOOL made = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                   CREATE_NO_WINDOW | CREATE_SUSPENDED | (restricted ? EXTENDED_STARTUPINFO_PRESENT : 0),
                                   nullptr, nullptr, &startup.StartupInfo, &process);
        return made ? ERROR_SUCCESS : GetLastError();
      },
      IsPassingStartError);
  bool started = startError == ERROR_SUCCESS;
  if (restricted) DeleteProcThreadAttributeList(attributes);
  for (HANDLE handle : inherited) CloseHandle(handle);

  StartedChild child;
  std::string failure;
  if (started) {
    child = {process.hProcess, MakeJob(limits), process.dwProcessId};
    if (!child.job || !AssignProcessToJobObject(child.job, process.hProcess)) {
      failure = "cannot put a child process in a job object: " + SystemMessage(GetLastError());
      TerminateProcess(process.hProcess, 1);
      CloseHandle(process.hProcess);
      if (child.job) CloseHandle(child.job);
      child = {};
    } else {
      ResumeThread(process.hThread);
    }
    CloseHandle(process.hThread);
  } else {
    failure = "cannot start a child process: " + SystemMessage(startError);
  }

  std::lock_guard lock(creation->mutex);
  if (creation->abandoned) {  // nobody waits for it any more
    if (child.job) {
      TerminateJobObject(child.job, 1);
      CloseHandle(child.job);
      CloseHandle(child.process);
    }
    return;
  }
  creation->child = child;
  creation->failure = failure;
  creation->done = true;
  creation->finished.notify_all();
}

}  // namespace

HANDLE InheritableCopy(HANDLE handle, DWORD nullAccess) {
  HANDLE copy = nullptr;
  if (handle && handle != INVALID_HANDLE_VALUE &&
      DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
    return copy;
  }
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(L"NUL", nullAccess, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr);
}

std::variant<StartedChild, std::string> StartInJob(const std::string& program,
                                                   const std::vector<std::string>& arguments, StandardHandles handles,
                                                   std::vector<HANDLE> extra, const JobLimits& limits,
                                                   DWORD waitMilliseconds) {
  std::wstring commandLine;
  std::wstring wideProgram = WideFromUtf8(program);
  AppendQuoted(commandLine, wideProgram);
  for (const std::string& argument : arguments) AppendQuoted(commandLine, WideFromUtf8(argument));
  std::vector<HANDLE> inherited = {handles.input, handles.output, handles.error};
  inherited.insert(inherited.end(), extra.begin(), extra.end());

  auto creation = std::make_shared<Creation>();
  std::thread(Create, creation, wideProgram, std::move(commandLine), handles, std::move(inherited), limits).detach();
  std::unique_lock lock(creation->mutex);
  auto done = [&] { return creation->done; };
  if (waitMilliseconds == INFINITE) {
    creation->finished.wait(lock, done);
  } else if (!creation->finished.wait_for(lock, std::chrono::milliseconds(waitMilliseconds), done)) {
    creation->abandoned = true;
    return std::string(kStartTimedOut);
  }
  if (!creation->failure.empty()) return creation->failure;
  return creation->child;
}

}  // namespace hostsim::cli
