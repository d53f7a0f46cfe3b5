// Private copies of plug-in files, opened with the dynamic loader.
#include "hostsim/plugin_loader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace hostsim {

namespace {

// Copies `source` to a new file in the temporary folder and names it in
// `copyPath`; on failure returns an error line.
std::optional<std::string> PrivateCopy(const std::filesystem::path& source, std::string& copyPath) {
  int input = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (input < 0) return std::string("cannot read ") + source.string() + ": " + std::strerror(errno);

  std::error_code ignored;
  std::string pattern = (std::filesystem::temp_directory_path(ignored) / "hostsim-plugin-XXXXXX.so").string();
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  int output = mkstemps(path.data(), 3);
  if (output < 0) {
    int error = errno;
    close(input);
    return std::string("cannot make a private copy of ") + source.string() + ": " + std::strerror(error);
  }

  std::vector<char> buffer(1 << 16);
  std::string failure;
  for (;;) {
    ssize_t got = read(input, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failure = std::string("cannot read ") + source.string() + ": " + std::strerror(errno);
      break;
    }
    if (got == 0) break;
    for (ssize_t written = 0; written < got;) {
      ssize_t put = write(output, buffer.data() + written, static_cast<std::size_t>(got - written));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) {
        failure = std::string("cannot make a private copy of ") + source.string() + ": " + std::strerror(errno);
        break;
      }
      written += put;
    }
    if (!failure.empty()) break;
  }
  close(input);
  close(output);
  if (!failure.empty()) {
    unlink(path.data());
    return failure;
  }
  copyPath = path.data();
  return std::nullopt;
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

std::variant<LoadedPlugin, std::string> LoadPluginCopy(const std::filesystem::path& plugin) {
  std::error_code error;
  if (!std::filesystem::exists(plugin, error)) return "no such file: " + plugin.string();

  std::string copyPath;
  if (auto failure = PrivateCopy(plugin, copyPath)) return *failure;

  void* library = dlopen(copyPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  std::string reason = library ? std::string() : LoaderReason(copyPath, plugin);
  unlink(copyPath.c_str());  // the loader keeps its mapping; the file is not needed any more
  if (!library) return "not a loadable library: " + plugin.string() + ": " + reason;

  void* entry = dlsym(library, "REALPluginMain");
  if (!entry) {
    dlclose(library);
    return "no REALPluginMain in " + plugin.string();
  }
  return LoadedPlugin{library, reinterpret_cast<PluginMain>(entry)};
}

}  // namespace hostsim
