// The hostile plug-in's system actions through fork, _exit and signals.
#include "tests/cli/hostile_plugin/system_actions.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

extern char** environ;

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

std::vector<std::string> ProcessTexts() {
  std::vector<std::string> texts;
  std::ifstream commandLine("/proc/self/cmdline", std::ios::binary);
  for (std::string argument; std::getline(commandLine, argument, '\0');) texts.push_back(argument);
  for (char** entry = environ; *entry; ++entry) texts.emplace_back(*entry);
  return texts;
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

namespace {

void NoteOverlap(int change) {
  const char* path = std::getenv("HOSTILE_OVERLAP_FILE");
  if (path == nullptr) return;
  int file = open(path, O_RDWR | O_CREAT, 0600);
  if (file < 0) return;
  flock(file, LOCK_EX);
  char text[96] = {};
  long now = 0, most = 0, loads = 0;
  if (pread(file, text, sizeof text - 1, 0) > 0) std::sscanf(text, "%ld %ld %ld", &now, &most, &loads);
  now += change;
  if (now > most) most = now;
  if (change > 0) ++loads;
  int length = std::snprintf(text, sizeof text, "%ld %ld %ld\n", now, most, loads);
  if (ftruncate(file, 0) == 0 && pwrite(file, text, static_cast<std::size_t>(length), 0) == length) fsync(file);
  flock(file, LOCK_UN);
  close(file);
}

}  // namespace

void StayWhileCounted() {
  NoteOverlap(+1);
  timespec stay = {0, 300'000'000};
  nanosleep(&stay, nullptr);
  NoteOverlap(-1);
}

void HoldMarkerAndSleep() {
  if (const char* marker = std::getenv("HOSTILE_MARK")) {
    int fd = open(marker, O_RDONLY | O_CREAT, 0600);
    if (fd >= 0) flock(fd, LOCK_SH);  // held while any process that shares it lives
  }
  sleep(600);
  _exit(0);
}

}  // namespace hostile
