// Child processes through CreateProcessW, their two output streams read by
// one thread each so that neither pipe fills up, in a job object that ends
// them, and whatever they started, on a time-out or when the call returns.
#include "hostsim/cli/child_process.h"

#include <windows.h>

#include <cstdio>
#include <thread>

namespace hostsim::cli {

namespace {

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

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

std::string SystemError(const char* what) { return std::string(what) + ": error " + std::to_string(GetLastError()); }

void Drain(HANDLE pipe, std::string& sink) {
  char buffer[1 << 14];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) sink.append(buffer, got);
}

}  // namespace

std::string DescribeSignal(int signal) {
  char text[32];
  std::snprintf(text, sizeof text, "exception 0x%08lX", static_cast<unsigned long>(static_cast<DWORD>(signal)));
  return text;
}

std::size_t ProcessorCount() {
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
  int size = WideCharToMultiByte(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, path.data(), static_cast<int>(path.size()), narrow.data(), size, nullptr, nullptr);
  return narrow;
}

ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments, double timeoutSeconds) {
  ChildResult result;
  if (program.empty()) {
    result.failure = "cannot find the running executable";
    return result;
  }
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE outputRead = nullptr, outputWrite = nullptr, errorRead = nullptr, errorWrite = nullptr;
  if (!CreatePipe(&outputRead, &outputWrite, &inheritable, 0) || !CreatePipe(&errorRead, &errorWrite, &inheritable, 0)) {
    result.failure = SystemError("cannot make a pipe");
    for (HANDLE handle : {outputRead, outputWrite}) if (handle) CloseHandle(handle);
    return result;
  }
  // Only the child's ends are inherited.
  SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errorRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                             nullptr);

  std::wstring commandLine;
  AppendQuoted(commandLine, Wide(program));
  for (const std::string& argument : arguments) AppendQuoted(commandLine, Wide(argument));

  // The child inherits its own three handles and no other, so that no sibling
  // started meanwhile holds this child's pipes open.
  std::vector<HANDLE> inherited = {outputWrite, errorWrite};
  if (input != INVALID_HANDLE_VALUE) inherited.push_back(input);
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
  startup.StartupInfo.hStdInput = input;
  startup.StartupInfo.hStdOutput = outputWrite;
  startup.StartupInfo.hStdError = errorWrite;
  if (restricted) startup.lpAttributeList = attributes;
  PROCESS_INFORMATION process{};
  BOOL started = CreateProcessW(Wide(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                CREATE_NO_WINDOW | CREATE_SUSPENDED | (restricted ? EXTENDED_STARTUPINFO_PRESENT : 0),
                                nullptr, nullptr, &startup.StartupInfo, &process);
  DWORD startError = GetLastError();
  if (restricted) DeleteProcThreadAttributeList(attributes);
  CloseHandle(outputWrite);
  CloseHandle(errorWrite);
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  if (!started) {
    SetLastError(startError);
    result.failure = SystemError("cannot start a child process");
    CloseHandle(outputRead);
    CloseHandle(errorRead);
    return result;
  }
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job) AssignProcessToJobObject(job, process.hProcess);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);

  std::thread output([&] { Drain(outputRead, result.standardOutput); });
  std::thread errors([&] { Drain(errorRead, result.standardError); });
  DWORD bound = timeoutSeconds > 0 ? static_cast<DWORD>(timeoutSeconds * 1000) : INFINITE;
  if (WaitForSingleObject(process.hProcess, bound) == WAIT_TIMEOUT) {
    result.timedOut = true;
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  // Whatever the child started and left holding its pipes ends with the job.
  if (job) TerminateJobObject(job, 1);
  output.join();
  errors.join();
  CloseHandle(outputRead);
  CloseHandle(errorRead);
  if (job) CloseHandle(job);

  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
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
