// Private copies of plug-in files, opened with the dynamic loader.
#include "hostsim/plugin_loader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "hostsim/library_check.h"
#include "hostsim/one_line.h"

namespace hostsim {

namespace {

std::string Reason(int error) { return std::strerror(error); }

// A file that is not a regular file, by what it is.
std::optional<std::string> NotRegular(const struct stat& status) {
  if (S_ISREG(status.st_mode)) return std::nullopt;
  if (S_ISDIR(status.st_mode)) return "a folder";
  if (S_ISFIFO(status.st_mode)) return "a FIFO";
  if (S_ISCHR(status.st_mode)) return "a character device";
  if (S_ISBLK(status.st_mode)) return "a block device";
  if (S_ISSOCK(status.st_mode)) return "a socket";
  return "not a regular file";
}

// Where the copy goes: a named file in a folder, or an unnamed one in memory.
struct Copy {
  int fd = -1;
  std::string path;     // what dlopen is given
  bool named = false;   // the name is removed once the loader has mapped it
};

void Discard(Copy& copy) {
  if (copy.named) unlink(copy.path.c_str());
  if (copy.fd >= 0) close(copy.fd);
  copy = {};
}

bool AllowsRunningCode(const std::filesystem::path& folder) {
  struct statvfs status;
  return statvfs(folder.c_str(), &status) != 0 || (status.f_flag & ST_NOEXEC) == 0;
}

// The loader takes a library it has loaded already by its name: an fd whose
// /proc name is still taken by a library not unloaded is moved to another.
std::string UnusedProcName(int& fd) {
  std::vector<int> taken;
  std::string path;
  for (;;) {
    path = "/proc/self/fd/" + std::to_string(fd);
    void* loaded = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!loaded) break;
    dlclose(loaded);
    taken.push_back(fd);
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, fd + 1);
    if (moved < 0) break;
    fd = moved;
  }
  for (int old : taken) close(old);
  return path;
}

std::variant<Copy, std::string> MakeCopy(const std::filesystem::path& folder) {
  Copy copy;
  if (!AllowsRunningCode(folder)) {
    // A folder mounted noexec cannot hold a library the loader maps: memory can.
    copy.fd = memfd_create("hostsim-plugin", MFD_CLOEXEC);
    if (copy.fd < 0) {
      return "the temporary folder " + ShownPath(folder) + " does not allow running code (noexec) and no copy in "
             "memory can be made: " + Reason(errno);
    }
    copy.path = UnusedProcName(copy.fd);
    return copy;
  }
  std::string pattern = (folder / "hostsim-plugin-XXXXXX.so").string();
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  copy.fd = mkostemps(path.data(), 3, O_CLOEXEC);
  if (copy.fd < 0) return "the temporary folder " + ShownPath(folder) + " cannot take a private copy: " + Reason(errno);
  copy.path = path.data();
  copy.named = true;
  return copy;
}

bool WriteAll(int fd, const char* bytes, std::size_t size) {
  for (std::size_t done = 0; done < size;) {
    ssize_t put = write(fd, bytes + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// Copies exactly `size` bytes; a source that has more or fewer, or that
// changes while read, is refused.
std::optional<std::string> CopyBytes(int input, const struct stat& before, const Copy& copy,
                                     const std::filesystem::path& source, const std::filesystem::path& folder) {
  std::vector<char> buffer(1 << 16);
  auto size = static_cast<std::uint64_t>(before.st_size);
  std::uint64_t copied = 0;
  std::string changed = "cannot copy " + ShownPath(source) + ": it changed size while being copied";
  for (;;) {
    ssize_t got = read(input, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return "cannot read " + ShownPath(source) + ": " + Reason(errno);
    if (got == 0) break;
    copied += static_cast<std::uint64_t>(got);
    if (copied > size) return changed;
    if (!WriteAll(copy.fd, buffer.data(), static_cast<std::size_t>(got))) {
      // A full temporary folder is named (the one the user chose, not the
      // private folder inside it): it is what the user can change.
      int error = errno;
      if (!copy.named) return "cannot make a private copy in memory of " + ShownPath(source) + ": " + Reason(error);
      const char* variable = std::getenv("TMPDIR");
      auto temporary = TemporaryFolder();
      const auto* chosen = std::get_if<std::filesystem::path>(&temporary);
      bool inside = chosen && folder.parent_path() == *chosen;
      return "the temporary folder " + ShownPath(inside ? *chosen : folder) + (variable && *variable ? " (TMPDIR)" : "") +
             " cannot take a private copy of " + ShownPath(source) + ": " + Reason(error);
    }
  }
  struct stat after;
  if (copied != size || fstat(input, &after) != 0 || after.st_size != before.st_size ||
      after.st_mtim.tv_sec != before.st_mtim.tv_sec || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec) {
    return changed;
  }
  return std::nullopt;
}

// Opens the plug-in file without ever waiting on it: a FIFO or a device is
// refused by what it is before it is opened.
std::variant<int, std::string> OpenPluginFile(const std::filesystem::path& plugin, struct stat& status) {
  if (stat(plugin.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return "no such file: " + ShownPath(plugin);
    return "cannot read " + ShownPath(plugin) + ": " + Reason(errno);
  }
  if (auto kind = NotRegular(status)) return "not a plug-in file: " + ShownPath(plugin) + " is " + *kind;
  int input = open(plugin.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (input < 0) return "cannot read " + ShownPath(plugin) + ": " + Reason(errno);
  if (fstat(input, &status) != 0 || NotRegular(status)) {
    close(input);
    return "not a plug-in file: " + ShownPath(plugin) + " is not a regular file";
  }
  if (static_cast<std::uint64_t>(status.st_size) > kLargestPluginFile) {
    close(input);
    return "not a plug-in file: " + ShownPath(plugin) + " is " + std::to_string(status.st_size) +
           " bytes, more than the 1 GiB a plug-in may have";
  }
  return input;
}

// The loader's reason, with the private copy's name replaced by the file's.
std::string LoaderReason(const std::string& copy, const std::filesystem::path& plugin) {
  const char* error = dlerror();
  std::string reason = error ? error : "unknown reason";
  if (auto at = reason.find(copy + ": "); at != std::string::npos) reason.erase(at, copy.size() + 2);
  for (auto at = reason.find(copy); at != std::string::npos; at = reason.find(copy)) {
    reason.replace(at, copy.size(), plugin.string());
  }
  return reason;
}

}  // namespace

std::variant<std::filesystem::path, std::string> TemporaryFolder() {
  const char* variable = std::getenv("TMPDIR");
  std::filesystem::path folder = variable && *variable ? variable : "/tmp";
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(folder, error);
  if (error) return "the temporary folder " + ShownPath(folder) + " has no absolute path: " + error.message();
  std::string named = "the temporary folder " + ShownPath(absolute) + (variable && *variable ? " (TMPDIR)" : "");
  struct stat status;
  if (stat(absolute.c_str(), &status) != 0) {
    return named + (errno == ENOENT ? " does not exist" : " cannot be used: " + Reason(errno));
  }
  if (!S_ISDIR(status.st_mode)) return named + " is not a folder";
  return absolute;
}

std::variant<std::filesystem::path, std::string> MakePrivateFolder() {
  auto temporary = TemporaryFolder();
  if (auto* failure = std::get_if<std::string>(&temporary)) return *failure;
  const auto& folder = std::get<std::filesystem::path>(temporary);
  std::string pattern = (folder / "hostsim-XXXXXX").string();
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  if (!mkdtemp(path.data())) {
    const char* variable = std::getenv("TMPDIR");
    return "the temporary folder " + ShownPath(folder) + (variable && *variable ? " (TMPDIR)" : "") +
           " cannot take a private copy: " + Reason(errno);
  }
  return std::filesystem::path(path.data());
}

std::variant<LoadedPlugin, std::string> LoadPluginCopy(const std::filesystem::path& plugin,
                                                       const std::filesystem::path& folder) {
  struct stat status;
  auto opened = OpenPluginFile(plugin, status);
  if (auto* failure = std::get_if<std::string>(&opened)) return *failure;
  int input = std::get<int>(opened);

  std::filesystem::path place = folder;
  if (place.empty()) {
    auto temporary = TemporaryFolder();
    if (auto* failure = std::get_if<std::string>(&temporary)) {
      close(input);
      return *failure;
    }
    place = std::get<std::filesystem::path>(temporary);
  }
  auto made = MakeCopy(place);
  if (auto* failure = std::get_if<std::string>(&made)) {
    close(input);
    return *failure;
  }
  Copy copy = std::get<Copy>(made);
  std::optional<std::string> failure = CopyBytes(input, status, copy, plugin, place);
  close(input);
  if (!failure) {
    if (auto problem = LibraryFileProblem(copy.fd, static_cast<std::uint64_t>(status.st_size))) {
      failure = "not a loadable library: " + ShownPath(plugin) + ": " + *problem;
    }
  }
  if (failure) {
    Discard(copy);
    return *failure;
  }

  void* library = dlopen(copy.path.c_str(), RTLD_NOW | RTLD_LOCAL);
  std::string reason = library ? std::string() : LoaderReason(copy.path, plugin);
  if (copy.named) {
    unlink(copy.path.c_str());  // the loader keeps its mapping; the name is not needed any more
    copy.named = false;
  }
  if (!library) {
    Discard(copy);
    // A plug-in built with ThreadSanitizer needs its runtime from the start
    // of the process, which a hostsim built without it can only have preloaded.
    const bool threadSanitizer = reason.find("libtsan") != std::string::npos || reason.find("__tsan_") != std::string::npos;
    return "not a loadable library: " + ShownPath(plugin) + ": " + reason +
           (threadSanitizer ? "; it is built with ThreadSanitizer, whose runtime must be loaded first: "
                              "LD_PRELOAD=$(gcc -print-file-name=libtsan.so) hostsim ..."
                            : "");
  }
  int kept = copy.fd;
  if (!copy.path.starts_with("/proc/")) {
    close(kept);  // a named copy's mapping lives on without the fd
    kept = -1;
  }
  void* entry = dlsym(library, "REALPluginMain");
  if (!entry) {
    dlclose(library);
    if (kept >= 0) close(kept);
    return "no REALPluginMain in " + ShownPath(plugin);
  }
  return LoadedPlugin{library, reinterpret_cast<PluginMain>(entry), static_cast<KeptCopy>(kept)};
}

void UnloadPluginCopy(void* library, KeptCopy keptCopy) {
  if (library) dlclose(library);
  if (keptCopy != KeptCopy::kNone) close(static_cast<int>(keptCopy));
}

}  // namespace hostsim
