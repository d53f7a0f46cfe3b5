// The hostile plug-in's system actions through CreateProcessW,
// TerminateProcess, ExitProcess and a real access violation.
#include "tests/cli/hostile_plugin/system_actions.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace hostile {
namespace {

std::wstring ModuleFile(HMODULE module) {
  std::wstring path(MAX_PATH, L'\0');
  DWORD size = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
  path.resize(size);
  return path;
}

HMODULE ThisLibrary() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisLibrary), &module);
  return module;
}

// The host's own program again, loading this library in its sleeping mode,
// with `flags`; the standard handles inherited.
bool StartSleeper(DWORD flags) {
  std::wstring command = L"\"" + ModuleFile(nullptr) + L"\" --timeout 600 --env HOSTILE_AT_LOAD=sleep \"" +
                         ModuleFile(ThisLibrary()) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW | flags, nullptr, nullptr,
                      &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace

void StartDetachedHolder() {
  // Out of the job if the job lets it, else an ordinary child.
  if (!StartSleeper(CREATE_BREAKAWAY_FROM_JOB | CREATE_NEW_PROCESS_GROUP)) StartSleeper(CREATE_NEW_PROCESS_GROUP);
}

void PinSelf() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCWSTR>(&PinSelf), &module);
}

bool WriteRaw(Stream stream, std::string_view bytes) {
  DWORD written = 0;
  return WriteFile(GetStdHandle(stream == Stream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE), bytes.data(),
                   static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void WriteToEveryChannel(std::string_view bytes) {
  for (std::uintptr_t value = 4; value < 4096; value += 4) {
    DWORD written = 0;
    WriteFile(reinterpret_cast<HANDLE>(value), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
}

std::vector<std::string> ProcessTexts() {
  std::vector<std::string> texts;
  int count = 0;
  if (LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 0; i < count; ++i) {
      int size = WideCharToMultiByte(CP_UTF8, 0, arguments[i], -1, nullptr, 0, nullptr, nullptr);
      std::string text(size > 0 ? size - 1 : 0, '\0');
      WideCharToMultiByte(CP_UTF8, 0, arguments[i], -1, text.data(), size, nullptr, nullptr);
      texts.push_back(text);
    }
    LocalFree(arguments);
  }
  if (LPCH block = GetEnvironmentStringsA()) {
    for (const char* entry = block; *entry; entry += std::strlen(entry) + 1) texts.emplace_back(entry);
    FreeEnvironmentStringsA(block);
  }
  return texts;
}

double ProcessorSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto ticks = [](const FILETIME& time) {
    return static_cast<double>(ULARGE_INTEGER{{time.dwLowDateTime, time.dwHighDateTime}}.QuadPart);
  };
  return (ticks(kernel) + ticks(user)) / 1e7;
}

void StartHolder() {
  if (!StartSleeper(0)) return;
  // With a marker, returns once the child holds it, so that the run goes on
  // (and ends) with the child alive for certain.
  const char* marker = std::getenv("HOSTILE_MARK");
  for (int turn = 0; marker && turn < 1200; ++turn) {
    HANDLE file = CreateFileA(marker, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION) return;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    Sleep(50);
  }
}

void TerminateNow(int status) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  ExitProcess(99);
}

void SystemExit(int status) { ExitProcess(static_cast<UINT>(status)); }

void Fault() {
  volatile std::uintptr_t unmapped = 16;  // not known to the compiler, which would refuse the write
  *reinterpret_cast<volatile int*>(unmapped) = 1;
  ExitProcess(99);
}

// The loader runs this under a handler of its own (Wine's swallows an access
// violation), so it fails fast, past every handler.
void CrashAtUnload() { RaiseFailFastException(nullptr, nullptr, 0); }

void HoldMarkerAndSleep() {
  if (const char* marker = std::getenv("HOSTILE_MARK")) {
    // Open without sharing deletion: the file cannot be deleted while any
    // process of the run still holds it.
    CreateFileA(marker, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
  }
  Sleep(600 * 1000);
  ExitProcess(0);
}

// The count is kept only where the test that reads it runs (POSIX, which can
// pin the run to one processor); here the load only stays.
void StayWhileCounted() { Sleep(300); }

}  // namespace hostile
