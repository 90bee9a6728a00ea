#include "unsqueeze/host_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <utility>

#include "unsqueeze/messages.h"
#include "unsqueeze/stamp.h"

namespace detamp {

namespace {

// The temporary file a signal must remove. Set and cleared with the signals
// blocked; the handler only reads it and calls unlink().
const char* volatile pending_temp = nullptr;

// SIGXFSZ comes when the output outgrows the file-size limit. Ignored at
// start, it is left ignored: the write then fails with EFBIG and takes the
// write-error path, which removes the file as well. detamp maps nothing, so
// SIGBUS comes only from outside (kill); it removes the file as the others do.
constexpr int CLEANUP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ, SIGBUS};

sigset_t cleanup_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : CLEANUP_SIGNALS) sigaddset(&set, sig);
  return set;
}

// Runs with every cleanup signal blocked (the handler's mask): a second one,
// or the same one again, waits until the file is gone. Only then is the
// default action restored and the signal raised and let through alone, so
// that it ends the program as it would have without the handler.
extern "C" void remove_temp_and_die(int sig) {
  const char* path = pending_temp;
  if (path != nullptr) unlink(path);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

// No SA_RESETHAND: it would give a second signal its default action the
// moment the first is taken, and on Linux it lets that signal interrupt the
// handler as well.
void install_cleanup_handlers() {
  for (int sig : CLEANUP_SIGNALS) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // keep what nohup and the like asked for
    struct sigaction sa {};
    sa.sa_handler = remove_temp_and_die;
    sa.sa_mask = cleanup_signals();
    sa.sa_flags = 0;
    sigaction(sig, &sa, nullptr);
  }
}

// Blocks the cleanup signals for as long as it lives.
class SignalBlock {
 public:
  SignalBlock() {
    sigset_t set = cleanup_signals();
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalBlock() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t old_;
};

bool write_all(int fd, std::span<const unsigned char> bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

bool write_text(int fd, std::string_view text) {
  return write_all(fd, {reinterpret_cast<const unsigned char*>(text.data()), text.size()});
}

FileId id_of(const struct stat& st) {
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

class PosixInput final : public InputFile {
 public:
  PosixInput(int fd, FileId id) : fd_(fd), id_(id) {}
  ~PosixInput() override { close(); }
  PosixInput(const PosixInput&) = delete;
  PosixInput& operator=(const PosixInput&) = delete;

  long read(std::span<unsigned char> into) override {
    for (;;) {
      ssize_t n = ::read(fd_, into.data(), into.size());
      if (n < 0 && errno == EINTR) continue;
      return static_cast<long>(n);
    }
  }
  FileId id() const override { return id_; }
  void close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  FileId id_;
};

// A device, a pipe or the console, written in place. commit() closes it,
// the console too: what the system reports only at close is a write error.
class DirectOutput final : public OutputFile {
 public:
  // owned: a descriptor of its own, closed also when commit() is never reached.
  DirectOutput(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~DirectOutput() override {
    if (owned_ && fd_ >= 0) ::close(fd_);
  }
  DirectOutput(const DirectOutput&) = delete;
  DirectOutput& operator=(const DirectOutput&) = delete;

  bool write(std::span<const unsigned char> bytes) override { return write_all(fd_, bytes); }
  bool settle_length(std::uint64_t) override { return true; }
  void set_file_stamp(std::uint16_t, std::uint16_t) override {}
  OutputStatus commit() override {
    int fd = std::exchange(fd_, -1);
    // Linux releases the descriptor even when close reports EINTR.
    if (fd < 0 || ::close(fd) == 0 || errno == EINTR) return OutputStatus::ok;
    return OutputStatus::write_error;
  }

 private:
  int fd_;
  bool owned_;
};

// A regular file restored under a temporary name in the output's directory.
// When it replaces an existing regular file, its data are forced to the disk
// before the rename, so that a crash just after it cannot leave an empty or
// short file where the old one was. A new name puts no old data at stake and
// is not synced, which keeps the common case fast.
class TempOutput final : public OutputFile {
 public:
  TempOutput(std::string path, bool replace, bool sync, mode_t mode)
      : path_(std::move(path)), replace_(replace), sync_(sync), mode_(mode) {}
  ~TempOutput() override { discard(); }
  TempOutput(const TempOutput&) = delete;
  TempOutput& operator=(const TempOutput&) = delete;

  bool create() {
    std::size_t slash = path_.rfind('/');
    temp_ = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
    temp_ += ".detamp-XXXXXX";
    SignalBlock block;
    fd_ = mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) return false;
    pending_temp = temp_.c_str();
    return true;
  }

  bool write(std::span<const unsigned char> bytes) override { return write_all(fd_, bytes); }

  bool settle_length(std::uint64_t written) override {
    struct stat st {};
    return fstat(fd_, &st) == 0 && static_cast<std::uint64_t>(st.st_size) == written;
  }

  void set_file_stamp(std::uint16_t date, std::uint16_t time) override {
    std::optional<Stamp> s = unpack_stamp(date, time);
    if (!s) return;
    std::tm tm{};
    tm.tm_year = s->year - 1900;
    tm.tm_mon = s->month - 1;
    tm.tm_mday = s->day;
    tm.tm_hour = s->hour;
    tm.tm_min = s->minute;
    tm.tm_sec = s->second;
    tm.tm_isdst = -1;  // the stored time is local time, summer or winter
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return;
    struct timespec times[2] = {{0, UTIME_OMIT}, {t, 0}};
    futimens(fd_, times);
  }

  OutputStatus commit() override {
    // Outside the signal block: syncing a large file can take a while.
    if (sync_ && fsync(fd_) != 0) return OutputStatus::write_error;
    SignalBlock block;
    if (fchmod(fd_, mode_) != 0) return OutputStatus::write_error;
    int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0) return OutputStatus::write_error;
    OutputStatus status = replace_ ? rename_over() : rename_beside();
    if (status == OutputStatus::ok) pending_temp = nullptr;
    return status;
  }

 private:
  OutputStatus rename_over() {
    return ::rename(temp_.c_str(), path_.c_str()) == 0 ? OutputStatus::ok
                                                       : OutputStatus::cant_create;
  }

  // Gives the file its name only if no file has that name, whatever
  // appeared since the existence test.
  OutputStatus rename_beside() {
    if (::link(temp_.c_str(), path_.c_str()) == 0) {
      ::unlink(temp_.c_str());
      return OutputStatus::ok;
    }
    if (errno == EEXIST) return OutputStatus::exists;
#ifdef RENAME_NOREPLACE
    // Some file systems have no hard links but can rename without replacing.
    if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE) == 0) {
      return OutputStatus::ok;
    }
    if (errno == EEXIST) return OutputStatus::exists;
#endif
    return OutputStatus::cant_create;
  }

  void discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (pending_temp != nullptr) {
      SignalBlock block;
      ::unlink(temp_.c_str());
      pending_temp = nullptr;
    }
  }

  std::string path_;
  std::string temp_;
  bool replace_;
  bool sync_;
  mode_t mode_;
  int fd_ = -1;
};

// The file system's name for a name as typed: "\" ends a path component just
// as "/" does.
std::string host_path(std::string_view name) {
  std::string s(name);
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  return s;
}

// A name that begins with a drive prefix, a letter and ":". This host has no
// drives, so such a name can be neither opened nor created; it is never a
// file of that literal name in the current directory.
bool has_drive(std::string_view name) {
  if (name.size() < 2 || name[1] != ':') return false;
  char c = name[0];
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool same_as(int fd, const InputFile& input) {
  struct stat st {};
  return fstat(fd, &st) == 0 && id_of(st) == input.id();
}

}  // namespace

bool PosixHost::open_standard_streams(bool& stdout_closed) {
  stdout_closed = false;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) stdout_closed = true;
    // The lower descriptors are open by now, so this one comes next.
    int null = ::open("/dev/null", O_RDWR | O_NOCTTY);
    if (null < 0) {
      write_text(STDERR_FILENO, messages::cant_open("/dev/null"));
      return false;
    }
    if (null != fd) {
      dup2(null, fd);
      ::close(null);
    }
  }
  return true;
}

PosixHost::PosixHost(bool stdout_closed) : stdout_closed_(stdout_closed) {
  mode_t mask = umask(0);
  umask(mask);
  new_file_mode_ = 0666 & ~mask;
  install_cleanup_handlers();
}

void PosixHost::clear_screen() {
  // Cursor to row 1, column 1, then clear the whole screen; the cursor stays.
  if (isatty(STDOUT_FILENO) == 1) put_stdout("\x1b[H\x1b[2J");
}

void PosixHost::put_stdout(std::string_view text) { write_text(STDOUT_FILENO, text); }

void PosixHost::put_stderr(std::string_view text) { write_text(STDERR_FILENO, text); }

std::unique_ptr<InputFile> PosixHost::open_input(const std::string& name) {
  if (has_drive(name)) return nullptr;
  int fd = ::open(host_path(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixInput>(fd, id_of(st));
}

OutputStatus PosixHost::open_output(const OutputRequest& request, const InputFile& input,
                                    std::unique_ptr<OutputFile>& output) {
  if (request.device == Device::console) {
    if (same_as(STDOUT_FILENO, input)) return OutputStatus::same_file;
    // A standard output closed at start has no descriptor, so the first
    // write fails with EBADF instead of vanishing into the placeholder.
    output = std::make_unique<DirectOutput>(stdout_closed_ ? -1 : STDOUT_FILENO, false);
    return OutputStatus::ok;
  }
  if (request.device == Device::printer) {
    int fd = ::open("/dev/lp0", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return OutputStatus::cant_create;
    output = std::make_unique<DirectOutput>(fd, true);
    return OutputStatus::ok;
  }

  if (has_drive(request.name)) return OutputStatus::cant_create;
  const std::string host_name = host_path(request.name);
  const char* path = host_name.c_str();
  bool replaces_file = false;  // an existing regular file, or a link to one
  struct stat link_st {};
  if (lstat(path, &link_st) == 0) {
    struct stat st {};
    bool has_target = stat(path, &st) == 0;
    if (has_target && id_of(st) == input.id()) return OutputStatus::same_file;
    if (has_target && S_ISDIR(st.st_mode)) return OutputStatus::cant_create;
    if (!request.replace) return OutputStatus::exists;
    if (has_target && !S_ISREG(st.st_mode)) {
      // A device or a pipe, also behind a link: written in place.
      int fd = ::open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (fd < 0) return OutputStatus::cant_create;
      if (same_as(fd, input)) {
        ::close(fd);
        return OutputStatus::same_file;
      }
      output = std::make_unique<DirectOutput>(fd, true);
      return OutputStatus::ok;
    }
    replaces_file = has_target;
  } else if (errno != ENOENT) {
    return OutputStatus::cant_create;
  }

  auto file = std::make_unique<TempOutput>(host_name, request.replace, replaces_file,
                                           new_file_mode_);
  if (!file->create()) return OutputStatus::cant_create;
  output = std::move(file);
  return OutputStatus::ok;
}

}  // namespace detamp
