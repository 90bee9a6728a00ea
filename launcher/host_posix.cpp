// The entry point's host on POSIX systems with a /proc file system. These
// few calls are all it asks of the system, so they sit here in the program
// itself rather than in the filters' host layer, which knows nothing of
// starting programs.
#include "launcher/host_posix.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace launcher {

std::string PosixHost::ownpath() {
  // The kernel's record of the file this process runs, links resolved: it
  // holds whatever way the program was started, and does not need PATH.
  std::string path(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n < 0) throw HostError(std::string("/proc/self/exe: ") + std::strerror(errno));
  if (static_cast<std::size_t>(n) == path.size()) throw HostError("/proc/self/exe: path too long");
  path.resize(static_cast<std::size_t>(n));
  return path;
}

// Written straight to the descriptor, so that every failure is seen at the
// write that met it: a full device, a standard output closed at start.
void PosixHost::out(std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(1, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw HostError(std::strerror(errno));
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PosixHost::closeout() {
  if (::close(1) != 0 && errno != EINTR) throw HostError(std::strerror(errno));
}

void PosixHost::err(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }

std::string PosixHost::exec(const std::string& path, const std::vector<std::string>& argv) {
  std::vector<char*> vector;
  vector.reserve(argv.size() + 1);
  for (const std::string& a : argv) vector.push_back(const_cast<char*>(a.c_str()));
  vector.push_back(nullptr);
  ::execv(path.c_str(), vector.data());
  return std::strerror(errno);
}

}  // namespace launcher
