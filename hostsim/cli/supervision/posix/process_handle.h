// A descriptor that becomes readable when a child process ends (a pidfd),
// for waits that need no tick. Through the system call itself: glibc 2.36's
// <sys/pidfd.h> declares pidfd_open without C linkage for C++ on some
// targets (Debian's aarch64 cross headers among them), and older C libraries
// lack it. -1 where the kernel has no pidfds (before Linux 5.3).
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace hostsim::cli {

inline int OpenProcessHandle(pid_t process) {
#if defined(SYS_pidfd_open)
  return static_cast<int>(syscall(SYS_pidfd_open, process, 0));
#else
  (void)process;
  return -1;
#endif
}

}  // namespace hostsim::cli
