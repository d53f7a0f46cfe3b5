// Starts short-lived copies of itself from two threads while two other threads
// keep starting and ending threads: the pattern of hostsim --matrix, reduced.
// Under arm64 Wine, which runs under qemu-user, this used to leave Wine's
// intermediate fork child blocked in qemu's own allocator (cmake/wine/wine-arm64.sh
// says why and how the wrapper prevents it); a hang here is that fault back.
// Exit 0 when every child started and ended with 0.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kStartingThreads = 2;
constexpr int kChurningThreads = 2;
constexpr int kChildrenPerThread = 40;

std::atomic<bool> gStarting{true};
std::atomic<int> gFailures{0};

DWORD WINAPI StartChildren(void*) {
  wchar_t self[MAX_PATH];
  if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) {
    ++gFailures;
    return 1;
  }
  for (int i = 0; i < kChildrenPerThread; ++i) {
    std::wstring command = L"\"" + std::wstring(self) + L"\" --child";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child)) {
      std::fprintf(stderr, "CreateProcessW failed: %lu\n", GetLastError());
      ++gFailures;
      continue;
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(child.hProcess, &status);
    if (status != 0) ++gFailures;
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
  }
  return 0;
}

DWORD WINAPI EndAtOnce(void*) { return 0; }

DWORD WINAPI ChurnThreads(void*) {
  while (gStarting.load()) {
    HANDLE thread = CreateThread(nullptr, 0, EndAtOnce, nullptr, 0, nullptr);
    if (!thread) continue;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  return 0;
}

HANDLE Start(LPTHREAD_START_ROUTINE routine) { return CreateThread(nullptr, 0, routine, nullptr, 0, nullptr); }

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return 0;
  HANDLE churning[kChurningThreads];
  HANDLE starting[kStartingThreads];
  for (HANDLE& thread : churning) thread = Start(ChurnThreads);
  for (HANDLE& thread : starting) thread = Start(StartChildren);
  WaitForMultipleObjects(kStartingThreads, starting, TRUE, INFINITE);
  gStarting.store(false);
  WaitForMultipleObjects(kChurningThreads, churning, TRUE, INFINITE);
  std::printf("%d children started from %d threads beside %d churning threads; %d failed\n",
              kStartingThreads * kChildrenPerThread, kStartingThreads, kChurningThreads, gFailures.load());
  return gFailures.load() == 0 ? 0 : 1;
}
