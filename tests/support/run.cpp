/*
 * Starts a program on pipes, feeds and drains it, and reports how it ended. run is spawn followed
 * by finish. spawn hands over the pid and the parent's pipe ends in a Started, and finish closes
 * those ends and reaps the child, so it must be called once for each Started. A failed system call
 * in the parent becomes an exception through must, while a failure in the child before the program
 * starts shows as exit status 126 or 127.
 */
#include "tests/support/run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testsupport {

std::filesystem::path program(const std::string& name) {
  return std::filesystem::path(BRACETOOLS_BIN_DIR) / name;
}

namespace {

// Reads errno, so it must directly follow the call it checks.
void must(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

Result run(const std::filesystem::path& prog, const std::vector<std::string>& args,
           const std::string& input, const std::filesystem::path& cwd) {
  RunOptions options;
  options.input = input;
  options.cwd = cwd;
  return run(prog, args, options);
}

Result run(const std::filesystem::path& prog, const std::vector<std::string>& args,
           const RunOptions& options) {
  Started started = spawn(prog, args, options);
  return finish(started, options.input);
}

namespace {

// Sets a resource limit in the child; a limit that cannot be set ends it.
void limit(int resource, unsigned long value) {
  if (value == 0) return;
  // Soft and hard limit are equal, so an unprivileged program cannot raise its limit again.
  rlimit rl{value, value};
  if (setrlimit(resource, &rl) != 0) _exit(126);
}

}  // namespace

Started spawn(const std::filesystem::path& prog, const std::vector<std::string>& args,
              const RunOptions& options) {
  int in[2], out[2], err[2];
  // Close-on-exec keeps these ends out of other children, which could hold a pipe open and delay
  // its end of file. The dup2 copies in the child do not carry the flag.
  must(pipe2(in, O_CLOEXEC) == 0 && pipe2(out, O_CLOEXEC) == 0 && pipe2(err, O_CLOEXEC) == 0,
       "pipe");
  // The child's standard output: the collecting pipe, a file, or a pipe that
  // nobody reads any more.
  bool collect = true;
  if (!options.stdout_file.empty()) {
    int fd = open(options.stdout_file.c_str(),
                  O_WRONLY | O_CREAT | O_CLOEXEC | (options.stdout_append ? O_APPEND : 0), 0666);
    must(fd >= 0, "open");
    close(out[1]);
    // The file takes the place of the pipe's writing end, so the child's dup2 is the same in every
    // case.
    out[1] = fd;
    collect = false;
  } else if (options.stdout_broken_pipe) {
    close(out[0]);
    collect = false;
  }
  if (!options.stdin_file.empty()) {
    int fd = open(options.stdin_file.c_str(), O_RDONLY | O_CLOEXEC);
    must(fd >= 0, "open");
    // The offset belongs to the open file, so it survives dup2 and exec and the program starts
    // reading there.
    must(lseek(fd, options.stdin_offset, SEEK_SET) == options.stdin_offset, "lseek");
    close(in[0]);
    in[0] = fd;
  }
  // Made absolute before the fork, because the child changes directory before execv and a relative
  // path would then be looked up in the wrong place.
  std::string abs = std::filesystem::absolute(prog).string();
  std::string dir = options.cwd.string();
  std::vector<char*> argv;
  argv.push_back(abs.data());
  std::vector<std::string> copies(args);
  // putenv keeps the pointer it is given, so these strings must live until execv.
  std::vector<std::string> env(options.env);
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  must(pid >= 0, "fork");
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (options.close_stdin) close(0);
    if (options.close_stdout) close(1);
    if (options.close_stderr) close(2);
    // Nothing else the test process holds open reaches the program, so that
    // a limit on open files is the program's own.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    // finish leaves SIGPIPE ignored in the test process, and an ignored signal is inherited
    // through fork and exec. The reset comes before the loop over ignored_signals, so a test can
    // still ask for SIGPIPE to be ignored.
    signal(SIGPIPE, SIG_DFL);
    for (auto& e : env) putenv(e.data());
    for (int sig : options.ignored_signals) signal(sig, SIG_IGN);
    limit(RLIMIT_FSIZE, options.filesize_limit);
    limit(RLIMIT_NOFILE, options.open_files_limit);
    limit(RLIMIT_AS, options.address_space_limit);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execv(abs.c_str(), argv.data());
    // Reached when execv fails. _exit skips the exit handlers and the buffered output that the
    // child copied from the test process.
    _exit(127);
  }
  // While the parent held the child's ends, reading the outputs would not reach end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (!collect) {
    // For a broken pipe this end was closed before the fork; closing the number again could hit an
    // unrelated descriptor.
    if (!options.stdout_broken_pipe) close(out[0]);
    out[0] = -1;
  }
  Started started;
  started.pid = pid;
  started.in = in[1];
  started.out = out[0];
  started.err = err[0];
  started.options = options;
  return started;
}

Result finish(Started& started, const std::string& input) {
  using Clock = std::chrono::steady_clock;
  // The time runs from this call, not from spawn.
  auto deadline = Clock::now() + std::chrono::seconds(started.options.watchdog_seconds);
  bool watched = started.options.watchdog_seconds > 0;
  bool killed = false;

  // Feed stdin and drain both outputs together so that no pipe can fill up.
  Result r;
  std::size_t sent = 0;
  int wfd = started.in;
  if (input.empty()) {
    close(wfd);
    wfd = -1;
  } else {
    // A blocking write larger than the pipe's free space could wait for a program that is itself
    // waiting for its output to be read.
    fcntl(wfd, F_SETFL, O_NONBLOCK);
  }
  bool out_open = started.out >= 0, err_open = true;
  // Writing to a program that has stopped reading must return an error here, not kill the test
  // process. The setting stays after the return.
  signal(SIGPIPE, SIG_IGN);
  while (out_open || err_open || wfd >= 0) {
    // poll skips negative descriptors, so a finished stream just gets -1.
    pollfd fds[3] = {{out_open ? started.out : -1, POLLIN, 0},
                     {err_open ? started.err : -1, POLLIN, 0},
                     {wfd, POLLOUT, 0}};
    int wait = -1;
    if (watched && !killed) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      // Clamped because a negative timeout would make poll wait forever once the deadline has
      // passed.
      wait = static_cast<int>(std::max<long long>(left.count(), 0));
    }
    int ready = poll(fds, 3, wait);
    if (ready < 0) {
      if (errno == EINTR) continue;
      must(false, "poll");
    }
    if (ready == 0 && watched && !killed) {
      // The loop goes on after the kill, so output already in the pipes is still collected.
      kill(started.pid, SIGKILL);
      killed = true;
      continue;
    }
    char buf[65536];
    for (int k = 0; k < 2; ++k) {
      if (fds[k].revents == 0) continue;
      ssize_t n = read(fds[k].fd, buf, sizeof buf);
      if (n > 0) {
        (k == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
      } else {
        close(fds[k].fd);
        (k == 0 ? out_open : err_open) = false;
      }
    }
    if (wfd >= 0 && fds[2].revents != 0) {
      ssize_t n = write(wfd, input.data() + sent, input.size() - sent);
      if (n > 0) sent += static_cast<std::size_t>(n);
      // An error here means that the program no longer takes input; the rest is dropped and the
      // run goes on.
      if (n < 0 || sent == input.size()) {
        close(wfd);
        wfd = -1;
      }
    }
  }
  // The outputs may close before the program ends (a descendant holding
  // them is gone, or it closed them itself): the watchdog still applies.
  int status = 0;
  rusage usage{};
  for (;;) {
    // With a watchdog this looks every 10 ms; without one, or after the kill, it blocks until the
    // child ends.
    pid_t got = wait4(started.pid, &status, watched && !killed ? WNOHANG : 0, &usage);
    if (got == started.pid) break;
    if (got < 0 && errno != EINTR) must(false, "wait4");
    if (got == 0) {
      if (Clock::now() >= deadline) {
        kill(started.pid, SIGKILL);
        killed = true;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  }
  // A program killed by SIGKILL gives 128 + 9 = 137.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.peak_kib = usage.ru_maxrss;
  return r;
}

std::vector<std::string> closefails(const std::filesystem::path& path) {
  // The shim comes before the sanitizer's runtime in the list of libraries;
  // that is harmless, as the shim allocates nothing.
  const char* asan = std::getenv("ASAN_OPTIONS");
  return {"LD_PRELOAD=" BRACETOOLS_CLOSEFAIL, "BRACETOOLS_CLOSE_FAILS=" + path.string(),
          std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
              ":verify_asan_link_order=0"};
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "bracetools-XXXXXX").string();
  // mkdtemp replaces the X's inside tmpl, so path_ is taken from it afterwards.
  must(mkdtemp(tmpl.data()) != nullptr, "mkdtemp");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // The error_code overloads do not throw, which a destructor must not do. Restoring the owner's
  // rights first lets a directory that a test made read-only be emptied.
  std::error_code ec;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream f(path_ / name, std::ios::binary);
  f << bytes;
  must(static_cast<bool>(f), "write");
}

std::string TempDir::read(const std::string& name) const {
  // A missing file gives an empty string, just as an empty file does, so a test must show
  // existence some other way.
  std::ifstream f(path_ / name, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace testsupport
