// Private copies of plug-in files, loaded with LoadLibraryW.
#include "hostsim/plugin_loader.h"

#include <windows.h>

#include "hostsim/one_line.h"

#include <atomic>
#include <cwchar>
#include <mutex>
#include <string>
#include <unordered_map>

#include "hostsim/platform/win32/library_kind.h"
#include "hostsim/platform/win32/missing_import.h"
#include "hostsim/platform/win32/private_folders.h"
#include "hostsim/platform/win32/system_text.h"

namespace hostsim {

namespace {

using platform::SystemMessage;

constexpr wchar_t kCopyPrefix[] = L"hostsim-plugin-";

// Copies waiting for their module to go away: a loaded DLL cannot be deleted,
// and a plug-in that pins itself never goes, so each load also sweeps the
// copies that ended processes left behind (named by their process id).
std::mutex gCopiesMutex;
std::unordered_map<void*, std::wstring> gCopies;

std::wstring TempFolder() {
  wchar_t folder[MAX_PATH + 1];
  DWORD size = GetTempPathW(MAX_PATH + 1, folder);
  return size ? std::wstring(folder, size) : std::wstring(L".\\");
}

std::wstring WithSeparator(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  return folder;
}

bool ProcessIsAlive(DWORD id) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (!process) return false;
  bool alive = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return alive;
}

// Deletes the copies whose process has ended; a live process's copy, even one
// not loaded yet, is left alone.
void SweepStaleCopies(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + kCopyPrefix + L"*.dll").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  const std::size_t prefixLength = std::wcslen(kCopyPrefix);
  do {
    std::wstring name = found.cFileName;
    DWORD owner = static_cast<DWORD>(std::wcstoul(name.c_str() + prefixLength, nullptr, 10));
    if (owner == GetCurrentProcessId() || ProcessIsAlive(owner)) continue;
    DeleteFileW((folder + name).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// The start of the names of the private folders that process `id` makes.
std::wstring PrivateFolderPrefix(DWORD id) { return L"hostsim-" + std::to_wstring(id) + L"-"; }

// A fresh file name in the temporary folder, made of the process id and a counter.
std::wstring NewCopyPath(const std::wstring& folder) {
  static std::atomic<unsigned> counter{0};
  return folder + kCopyPrefix + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(counter.fetch_add(1)) + L".dll";
}

}  // namespace

std::variant<std::filesystem::path, std::string> TemporaryFolder() {
  std::filesystem::path folder(TempFolder());
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return "no temporary folder: " + ShownPath(folder);
  return folder;
}

std::variant<std::filesystem::path, std::string> MakePrivateFolder() {
  std::wstring base = WithSeparator(TempFolder());
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring folder = base + PrivateFolderPrefix(GetCurrentProcessId()) +
                          std::to_wstring(counter.fetch_add(1)) + L"-" + std::to_wstring(GetTickCount());
    if (CreateDirectoryW(folder.c_str(), nullptr)) return std::filesystem::path(folder);
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return "cannot make a private folder in " + ShownPath(std::filesystem::path(base)) + ": " +
         SystemMessage(GetLastError());
}

namespace platform {

void RemovePrivateFoldersOf(DWORD processId) {
  std::wstring base = WithSeparator(TempFolder());
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((base + PrivateFolderPrefix(processId) + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::error_code ignored;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) std::filesystem::remove_all(base + found.cFileName, ignored);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace platform

std::variant<LoadedPlugin, std::string> LoadPluginCopy(const std::filesystem::path& plugin,
                                                       const std::filesystem::path& copyFolder) {
  std::error_code error;
  if (!std::filesystem::exists(plugin, error)) return "no such file: " + ShownPath(plugin);
  if (!std::filesystem::is_regular_file(plugin, error)) return "not a regular file: " + ShownPath(plugin);
  if (std::filesystem::file_size(plugin, error) > kLargestPluginFile) return "too large for a plug-in: " + ShownPath(plugin);

  std::wstring temporary = WithSeparator(TempFolder());
  SweepStaleCopies(temporary);
  std::wstring folder = copyFolder.empty() ? temporary : WithSeparator(copyFolder.wstring());
  std::wstring copy = NewCopyPath(folder);
  if (!CopyFileW(plugin.wstring().c_str(), copy.c_str(), TRUE)) {
    return "cannot make a private copy of " + ShownPath(plugin) + ": " + SystemMessage(GetLastError());
  }

  // No error boxes: a broken file is reported, not shown.
  // The libraries a DLL needs are found beside the plug-in, as the host finds
  // them, although the copy lies elsewhere.
  UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  std::filesystem::path pluginFolder = std::filesystem::absolute(plugin, error).parent_path();
  SetDllDirectoryW(pluginFolder.c_str());
  HMODULE library = LoadLibraryExW(copy.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  DWORD loadError = GetLastError();
  std::optional<std::string> missing;
  if (!library && loadError == ERROR_MOD_NOT_FOUND) missing = platform::MissingImport(copy, pluginFolder);
  SetDllDirectoryW(nullptr);
  SetErrorMode(previousMode);
  if (!library) {
    DeleteFileW(copy.c_str());
    std::string name = ShownPath(plugin);
    if (missing) {
      return "not a loadable library: " + name + ": it needs " + OneLine(*missing) +
             ", which is neither beside it nor on the library search path";
    }
    std::optional<std::string> kind = platform::LibraryKindProblem(plugin);
    return "not a loadable library: " + name + ": " + (kind ? *kind : SystemMessage(loadError, name));
  }

  FARPROC entry = GetProcAddress(library, "REALPluginMain");
  if (!entry) {
    FreeLibrary(library);
    DeleteFileW(copy.c_str());
    return "no REALPluginMain in " + ShownPath(plugin);
  }
  {
    std::lock_guard lock(gCopiesMutex);
    gCopies[library] = copy;
  }
  return LoadedPlugin{library, reinterpret_cast<PluginMain>(reinterpret_cast<void*>(entry))};
}

void UnloadPluginCopy(void* library, KeptCopy /*none on Windows*/) {
  if (!library) return;
  std::wstring copy;
  {
    std::lock_guard lock(gCopiesMutex);
    if (auto found = gCopies.find(library); found != gCopies.end()) {
      copy = found->second;
      gCopies.erase(found);
    }
  }
  FreeLibrary(static_cast<HMODULE>(library));
  if (!copy.empty()) DeleteFileW(copy.c_str());
}

}  // namespace hostsim
