// The hostile plug-in's system actions through fork, _exit and signals.
#include "tests/cli/hostile_plugin/system_actions.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

namespace hostile {

void StartHolder() {
  if (fork() == 0) {
    sleep(600);
    _exit(0);
  }
}

void StartDetachedHolder() {
  if (fork() != 0) return;
  setsid();
  if (fork() == 0) {
    sleep(600);
    _exit(0);
  }
  _exit(0);
}

void PinSelf() {
  Dl_info self = {};
  if (dladdr(reinterpret_cast<void*>(&PinSelf), &self) != 0) dlopen(self.dli_fname, RTLD_NOW | RTLD_NODELETE);
}

bool WriteRaw(Stream stream, std::string_view bytes) {
  return write(stream == Stream::kOutput ? STDOUT_FILENO : STDERR_FILENO, bytes.data(), bytes.size()) >= 0;
}

void WriteToEveryChannel(std::string_view bytes) {
  for (int fd = 3; fd < 256; ++fd) {
    ssize_t ignored = write(fd, bytes.data(), bytes.size());
    (void)ignored;
  }
}

double ProcessorSeconds() {
  timespec now = {};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void TerminateNow(int status) { _exit(status); }

void SystemExit(int status) { _exit(status); }

void Fault() {
  raise(SIGSEGV);
  _exit(99);
}

void CrashAtUnload() { raise(SIGSEGV); }

void HoldMarkerAndSleep() {
  if (const char* marker = std::getenv("HOSTILE_MARK")) {
    int fd = open(marker, O_RDONLY | O_CREAT, 0600);
    if (fd >= 0) flock(fd, LOCK_SH);  // held while any process that shares it lives
  }
  sleep(600);
  _exit(0);
}

}  // namespace hostile
