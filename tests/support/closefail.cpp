// Preloaded into a program under test, makes close fail the way a network
// file system or a full quota does: the descriptor is released, but close
// reports EIO, for the descriptor open on the file named by the environment
// variable BRACETOOLS_CLOSE_FAILS (an absolute path without links).
#include <limits.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int close(int fd) {
  bool fails = false;
  if (const char* target = std::getenv("BRACETOOLS_CLOSE_FAILS")) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX];
    ssize_t n = readlink(link, path, sizeof path);
    fails = n > 0 && std::string_view(path, static_cast<std::size_t>(n)) == target;
  }
  int rc = static_cast<int>(syscall(SYS_close, fd));
  if (rc == 0 && fails) {
    errno = EIO;
    return -1;
  }
  return rc;
}
