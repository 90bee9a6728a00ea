// POSIX implementation of the host layer.
#include "library/host.h"
#include "library/host/cleanup.h"

#include <dirent.h>
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

namespace toollib {

namespace {

// Bytes from which an allocation gets memory of its own from the system.
constexpr int LARGE_ALLOCATION = 1 << 17;
// The stack of each thread the programs make: their work is on the heap, so
// this is ample, where glibc would give each the main thread's limit (8 MiB
// as a rule), which eight of sort's workers take from a 32-bit address
// space, and musl gives 128 KiB.
constexpr std::size_t THREAD_STACK = 1 << 20;

// strerror may share one buffer between threads, and the counting and
// sorting threads fail too: strerror_r writes into the caller's. It comes in
// two kinds, told apart by what it returns: the GNU one gives the text
// (perhaps not in buf), the POSIX one fills buf and gives 0.
[[maybe_unused]] const char* errortext(int status, const char* buf) { return status == 0 ? buf : "Unknown error"; }
[[maybe_unused]] const char* errortext(const char* text, const char*) { return text; }

std::string reason(const std::string& name) {
  char buf[256];
  return name + ": " + errortext(::strerror_r(errno, buf, sizeof buf), buf);
}

class PosixFile : public HostFile, public RegularFile {
 public:
  // owned: the descriptor is closed with the file (not for the standard streams).
  PosixFile(int fd, std::string name, bool owned) : fd_(fd), name_(std::move(name)), owned_(owned) {}
  ~PosixFile() override {
    if (owned_ && fd_ >= 0) ::close(fd_);
  }

  std::size_t read(unsigned char* buf, std::size_t n) override {
    for (;;) {
      ssize_t got = ::read(fd_, buf, n);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) throw HostError(reason(name_));
    }
  }

  void write(const unsigned char* buf, std::size_t n) override {
    while (n > 0) {
      ssize_t put = ::write(fd_, buf, n);
      if (put < 0) {
        if (errno == EINTR) continue;
        throw HostError(reason(name_));
      }
      buf += put;
      n -= static_cast<std::size_t>(put);
    }
  }

  // Only a regular file has contents to cut; a device or a pipe is left as
  // it is. An empty file is left alone too: some file systems take a cut to
  // length 0 as the start of a rewrite and write the data out at close.
  void truncate() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return;
    if (::ftruncate(fd_, 0) != 0) throw HostError(reason(name_));
  }

  std::optional<FileId> id() const override {
    struct stat st;
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  }

  RegularFile* regular() override {
    struct stat st;
    return ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) ? this : nullptr;
  }

  FileExtent extent() const override {
    struct stat st;
    off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (::fstat(fd_, &st) != 0 || at < 0) throw HostError(reason(name_));
    return FileExtent{static_cast<std::uint64_t>(at), static_cast<std::uint64_t>(st.st_size)};
  }

  // Several threads read at once, each at its own offset: pread leaves the
  // file's offset alone.
  std::size_t readat(std::uint64_t at, unsigned char* buf, std::size_t n) const override {
    for (;;) {
      ssize_t got = ::pread(fd_, buf, n, static_cast<off_t>(at));
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) throw HostError(reason(name_));
    }
  }

  void seek(std::uint64_t at) override {
    if (::lseek(fd_, static_cast<off_t>(at), SEEK_SET) < 0) throw HostError(reason(name_));
  }

  bool interactive() const override { return ::isatty(fd_) == 1; }

  // Also a standard stream: its descriptor is closed then. Linux releases the
  // descriptor even when close reports EINTR, so that is no failure.
  void close() override {
    int fd = std::exchange(fd_, -1);
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) throw HostError(reason(name_));
  }

 private:
  int fd_;
  std::string name_;
  bool owned_;
};

}  // namespace

// A standard stream the program was started without is opened on /dev/null,
// so that no file opened later takes its descriptor and receives, say, the
// messages meant for the console. Standard output remembers that it was
// closed: a result written there would be lost, so writing it must fail.
PosixHost::PosixHost(int argc, char** argv)
    : name_(argc > 0 ? argv[0] : ""), args_(argv + (argc > 0 ? 1 : 0), argv + argc) {
  name_.erase(0, name_.rfind('/') + 1);
#ifdef __GLIBC__
  // A buffer that grew for a long line is given back to the system when it
  // goes. The allocator would otherwise raise its threshold for that after
  // the first such buffer is freed and keep later ones in the heap of the
  // thread that freed them: sort's workers then held several times the
  // longest line each.
  ::mallopt(M_MMAP_THRESHOLD, LARGE_ALLOCATION);
  // Every thread made from now on, std::thread's too, gets THREAD_STACK.
  pthread_attr_t threads;
  if (::pthread_attr_init(&threads) == 0) {
    if (::pthread_attr_setstacksize(&threads, THREAD_STACK) == 0) ::pthread_setattr_default_np(&threads);
    ::pthread_attr_destroy(&threads);
  }
#endif
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    ::open("/dev/null", O_RDWR);  // the lower descriptors are open, so it takes fd
    if (fd == 1) stdoutclosed_ = true;
  }
}

PosixHost::~PosixHost() {
  if (!privatedir_.empty()) detail::cleanupnow();
}

// The directory is made and listed for cleanup with the signals blocked, so
// that no signal can come between and leave it behind.
void PosixHost::useprivatedir() {
  if (!privatedir_.empty()) return;
  const char* tmpdir = std::getenv("TMPDIR");
  std::string base = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
  std::string path = base + "/bracetools-XXXXXX";
  detail::SignalBlock block;
  if (::mkdtemp(path.data()) == nullptr) throw HostError(reason(base));
  if (!detail::cleanuponsignal(path)) {
    int failure = errno;
    ::rmdir(path.c_str());
    errno = failure;
    throw HostError(reason(path));
  }
  privatedir_ = path;
}

std::string PosixHost::programname() { return name_; }

// The arguments joined by single blanks. An argument holding a blank or a tab
// but no quote character is wrapped in double quotes so that it stays one word.
std::string PosixHost::commandtext() {
  std::string text;
  for (const std::string& a : args_) {
    if (!text.empty()) text += ' ';
    bool spaced = a.find_first_of(" \t") != std::string::npos;
    bool quoted = a.find_first_of("\"'") != std::string::npos;
    if (spaced && !quoted)
      text += '"' + a + '"';
    else
      text += a;
  }
  return text;
}

std::unique_ptr<HostFile> PosixHost::stdinput() {
  // A larger pipe lets a reader take in big blocks with fewer switches to the
  // writer; where standard input is no pipe, or the size is refused, nothing
  // changes.
#ifdef F_SETPIPE_SZ
  ::fcntl(0, F_SETPIPE_SZ, 1 << 20);
#endif
  return std::make_unique<PosixFile>(0, "standard input", false);
}

// Standard output closed at start has no descriptor: its first write fails
// with EBADF, as it would without the placeholder.
std::unique_ptr<HostFile> PosixHost::stdoutput() {
  return std::make_unique<PosixFile>(stdoutclosed_ ? -1 : 1, "standard output", false);
}

std::unique_ptr<HostFile> PosixHost::console() {
  return std::make_unique<PosixFile>(2, "standard error", false);
}

std::string PosixHost::place(const std::string& name) const {
  if (privatedir_.empty() || name.starts_with('/')) return name;
  return privatedir_ + "/" + name;
}

std::unique_ptr<HostFile> PosixHost::openread(const std::string& name) {
  std::string path = place(name);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw HostError(reason(path));
  return std::make_unique<PosixFile>(fd, path, true);
}

std::unique_ptr<HostFile> PosixHost::openwrite(const std::string& name) {
  std::string path = place(name);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) throw HostError(reason(path));
  return std::make_unique<PosixFile>(fd, path, true);
}

void PosixHost::deletefile(const std::string& name) {
  std::string path = place(name);
  if (::unlink(path.c_str()) != 0) throw HostError(reason(path));
}

std::size_t PosixHost::openlimit() {
  struct rlimit rl;
  if (::getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  return static_cast<std::size_t>(rl.rlim_cur);
}

// A copy of a descriptor made at count - 1 or above grows the table to
// hold count; it is closed at once.
void PosixHost::reservefiles(std::size_t count) {
  if (count < 2 || count > static_cast<std::size_t>(INT_MAX)) return;
  for (int fd = 0; fd <= 2; ++fd) {
    int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, static_cast<int>(count - 1));
    if (copy >= 0) {
      ::close(copy);
      return;
    }
    if (errno != EBADF) return;
  }
}

void PosixHost::shareheap() {
#ifdef __GLIBC__
  ::mallopt(M_ARENA_MAX, 1);
#endif
}

std::optional<FileId> PosixHost::fileid(const std::string& name) {
  struct stat st;
  if (::stat(place(name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

void PosixHost::blocksignals(bool block) { detail::blockcleanupsignals(block); }

// The processors this process may run on, where the system keeps an
// affinity mask; else all the machine has.
unsigned PosixHost::processors() {
#ifdef CPU_COUNT
  cpu_set_t set;
  CPU_ZERO(&set);
  // A machine with more processors than a cpu_set_t holds fails the call.
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
#endif
  return std::max(std::thread::hardware_concurrency(), 1u);
}

ThreadClocks PosixHost::threadclocks() {
  auto read = [](clockid_t clock, std::chrono::nanoseconds& t) {
    timespec now{};
    if (::clock_gettime(clock, &now) != 0) return false;
    t = std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    return true;
  };
  ThreadClocks c;
  read(CLOCK_MONOTONIC, c.wall);
  if (!read(CLOCK_THREAD_CPUTIME_ID, c.ran)) c.ran = c.wall;
  return c;
}

std::vector<std::string> PosixHost::listfiles() {
  std::vector<std::string> names;
  DIR* dir = ::opendir(".");
  if (dir == nullptr) throw HostError(reason("."));
  for (;;) {
    errno = 0;
    dirent* e = ::readdir(dir);
    if (e == nullptr) break;
    struct stat st;
    if (::stat(e->d_name, &st) == 0 && S_ISREG(st.st_mode)) names.emplace_back(e->d_name);
  }
  int failure = errno;
  ::closedir(dir);
  if (failure != 0) {
    errno = failure;
    throw HostError(reason("."));
  }
  return names;
}

}  // namespace toollib
