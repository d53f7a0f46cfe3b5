// Standard streams through the POSIX file descriptors 0, 1 and 2.
#include "hostsim/cli/supervision/standard_streams.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hostsim::cli {
namespace {

bool WriteAll(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    ssize_t put = write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    if (put == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

void PrepareStandardStreams() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {  // lower numbers were closed too and are filled first
      dup2(opened, fd);
      close(opened);
    }
  }
  signal(SIGPIPE, SIG_IGN);
}

std::optional<std::string> WriteStandardOutput(const std::string& text) {
  if (!WriteAll(STDOUT_FILENO, text)) return std::string(std::strerror(errno));
  return std::nullopt;
}

void WriteErrorLine(const std::string& line) { WriteAll(STDERR_FILENO, "hostsim: " + line + "\n"); }

}  // namespace hostsim::cli
