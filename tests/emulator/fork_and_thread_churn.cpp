// Two threads fork short-lived children while two other threads keep starting
// and ending threads: the pattern of hostsim --matrix, reduced to the calls
// that matter. Under qemu-user without G_SLICE=always-malloc a forked child
// now and then blocks for ever in qemu's own allocator, which another thread
// held locked at the fork (cmake/wine/wine-arm64.sh says more); natively it
// never does. So a hang of this program is the emulator fault back.
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace {

constexpr int kForksPerThread = 500;

std::atomic<bool> gForking{true};
std::atomic<int> gFailures{0};

void* EndAtOnce(void*) { return nullptr; }

void* ChurnThreads(void*) {
  while (gForking.load()) {
    pthread_t thread;
    if (pthread_create(&thread, nullptr, EndAtOnce, nullptr) == 0) pthread_join(thread, nullptr);
  }
  return nullptr;
}

void* ForkChildren(void*) {
  for (int i = 0; i < kForksPerThread; ++i) {
    pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ++gFailures;
    }
  }
  return nullptr;
}

}  // namespace

int main() {
  pthread_t churning[2];
  pthread_t forking[2];
  for (pthread_t& thread : churning) pthread_create(&thread, nullptr, ChurnThreads, nullptr);
  for (pthread_t& thread : forking) pthread_create(&thread, nullptr, ForkChildren, nullptr);
  for (pthread_t thread : forking) pthread_join(thread, nullptr);
  gForking.store(false);
  for (pthread_t thread : churning) pthread_join(thread, nullptr);
  std::printf("%d forks beside thread churn, %d failed\n", 2 * kForksPerThread, gFailures.load());
  return gFailures.load() == 0 ? 0 : 1;
}
