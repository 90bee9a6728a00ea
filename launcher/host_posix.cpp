// The entry point's host on POSIX systems. These few calls are all it asks
// of the system, so they sit here in the program itself rather than in the
// filters' host layer, which knows nothing of starting programs.
#include "launcher/host_posix.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>
#if defined(__FreeBSD__) || defined(__DragonFly__)
#include <sys/sysctl.h>
#include <sys/types.h>
#elif defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace launcher {

// The kernel's record of the file this process runs, links resolved: it
// holds whatever way the program was started, and does not need PATH. Where
// /proc is not mounted, the system is asked its own way; where it has none,
// the program is looked for as the shell found it, by argv[0], along PATH
// when that holds no slash.
std::string PosixHost::ownpath() {
  std::string path(PATH_MAX, '\0');
  ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n > 0 && static_cast<std::size_t>(n) < path.size()) {
    path.resize(static_cast<std::size_t>(n));
    return path;
  }
  std::string found;
#if defined(KERN_PROC_PATHNAME)
  int mib[] = {CTL_KERN, KERN_PROC, KERN_PROC_PATHNAME, -1};
  std::size_t size = path.size();
  if (::sysctl(mib, 4, path.data(), &size, nullptr, 0) == 0) found = path.c_str();
#elif defined(__APPLE__)
  auto size = static_cast<std::uint32_t>(path.size());
  if (::_NSGetExecutablePath(path.data(), &size) == 0) found = path.c_str();
#else
  if (argv0_.find('/') != std::string::npos) {
    found = argv0_;
  } else {
    const char* dirs = std::getenv("PATH");
    for (std::string_view rest = dirs != nullptr ? dirs : ""; found.empty() && !rest.empty();) {
      std::size_t colon = std::min(rest.find(':'), rest.size());
      std::string dir(rest.substr(0, colon));
      rest.remove_prefix(std::min(colon + 1, rest.size()));
      std::string candidate = (dir.empty() ? "." : dir) + "/" + argv0_;
      if (::access(candidate.c_str(), X_OK) == 0) found = candidate;
    }
  }
#endif
  char resolved[PATH_MAX];
  if (found.empty() || ::realpath(found.c_str(), resolved) == nullptr)
    throw HostError(argv0_ + ": " + std::strerror(found.empty() ? ENOENT : errno));
  return resolved;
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
