// The hostile plug-in's system actions through fork, _exit and signals.
#include "tests/cli/hostile_plugin/system_actions.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

namespace hostile {

void StartHolder() {
  if (fork() == 0) {
    sleep(600);
    _exit(0);
  }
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
