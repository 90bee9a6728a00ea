// The handler may run at any moment, so it uses only a fixed buffer and
// async-signal-safe calls: lseek, the system's own call that reads a
// directory's entries, unlinkat, rmdir, sigaction, pthread_sigmask, raise.
#include "library/host/cleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace toollib::detail {

namespace {

// Fills buf with entries of the directory open on fd, laid out as dirents;
// 0 at its end, -1 on failure. readdir may allocate and lock, so the
// handler asks the kernel itself: on Linux through the system call, whose
// records are dirents once offsets are 64 bits wide (glibc with
// _FILE_OFFSET_BITS=64, musl always); on the BSDs through getdents. Where
// neither exists (macOS) the handler cannot empty the directory, and only
// removes it when it is already empty.
ssize_t readentries(int fd, char* buf, std::size_t size) {
#if defined(__linux__)
  static_assert(offsetof(dirent, d_reclen) == 16 && offsetof(dirent, d_name) == 19,
                "struct dirent is the kernel's getdents64 record");
  return static_cast<ssize_t>(::syscall(SYS_getdents64, fd, buf, size));
#elif defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__) || defined(__DragonFly__)
  return ::getdents(fd, buf, size);
#else
  (void)fd, (void)buf, (void)size;
  errno = ENOSYS;
  return -1;
#endif
}

constexpr int CLEANUP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ, SIGBUS};

// The directory to remove, and a descriptor of it opened when it was listed,
// so that it can be emptied even when no descriptor is left to open it with.
// Written only with the cleanup signals blocked.
char listed[PATH_MAX];
int listedfd = -1;
volatile sig_atomic_t haslisted = 0;

// Deletes the entries of the listed directory (plain files: it is the
// program's own), then the directory. Entries deleted while it is being read
// may hide others from the same pass, so passes repeat until it can go.
void removelisted() {
  for (int pass = 0; pass < 16; ++pass) {
    ::lseek(listedfd, 0, SEEK_SET);
    alignas(dirent) char buf[8192];
    for (;;) {
      ssize_t n = readentries(listedfd, buf, sizeof buf);
      if (n <= 0) break;
      for (ssize_t off = 0; off < n;) {
        auto* e = reinterpret_cast<dirent*>(buf + off);
        off += e->d_reclen;
        bool dot = e->d_name[0] == '.' &&
                   (e->d_name[1] == '\0' || (e->d_name[1] == '.' && e->d_name[2] == '\0'));
        if (!dot) ::unlinkat(listedfd, e->d_name, 0);
      }
    }
    if (::rmdir(listed) == 0 || errno != ENOTEMPTY) return;
  }
}

sigset_t cleanupsignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : CLEANUP_SIGNALS) sigaddset(&set, sig);
  return set;
}

// Runs with every cleanup signal blocked (the handler's mask), so that a
// second one, or the same one again, waits instead of cutting the cleanup
// short; a worker thread never runs it, as workers block them all. Only then
// is the default action restored and the signal raised and let through
// alone: it ends the program as it would have without the handler, and the
// signals still waiting die with it.
extern "C" void cleanupanddie(int sig) {
  int saved = errno;
  if (haslisted) removelisted();
  errno = saved;
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

// No SA_RESETHAND: it would give a second signal its default action the
// moment the first is taken, and on Linux it lets that signal interrupt the
// handler as well.
void installhandlers() {
  for (int sig : CLEANUP_SIGNALS) {
    struct sigaction old {};
    ::sigaction(sig, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // as nohup and the like asked
    struct sigaction sa {};
    sa.sa_handler = cleanupanddie;
    sa.sa_mask = cleanupsignals();
    sa.sa_flags = 0;
    ::sigaction(sig, &sa, nullptr);
  }
}

}  // namespace

SignalBlock::SignalBlock() {
  sigset_t set = cleanupsignals();
  ::pthread_sigmask(SIG_BLOCK, &set, &saved_);
}

SignalBlock::~SignalBlock() {
  ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

bool cleanuponsignal(const std::string& dir) {
  if (dir.size() >= sizeof listed) {
    errno = ENAMETOOLONG;
    return false;
  }
  SignalBlock block;
  listedfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listedfd < 0) return false;
  std::memcpy(listed, dir.c_str(), dir.size() + 1);
  haslisted = 1;
  installhandlers();
  return true;
}

void blockcleanupsignals(bool block) {
  sigset_t set = cleanupsignals();
  ::pthread_sigmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

void cleanupnow() {
  SignalBlock block;
  if (!haslisted) return;
  removelisted();
  ::close(listedfd);
  listedfd = -1;
  haslisted = 0;
}

}  // namespace toollib::detail
