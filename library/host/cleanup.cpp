// The handler may run at any moment, so it uses only a fixed buffer and
// async-signal-safe calls: lseek, getdents64, unlinkat, rmdir, sigaction,
// pthread_sigmask, raise.
#include "library/host/cleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace toollib::detail {

namespace {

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
    alignas(dirent64) char buf[8192];
    for (;;) {
      ssize_t n = ::getdents64(listedfd, buf, sizeof buf);
      if (n <= 0) break;
      for (ssize_t off = 0; off < n;) {
        auto* e = reinterpret_cast<dirent64*>(buf + off);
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
