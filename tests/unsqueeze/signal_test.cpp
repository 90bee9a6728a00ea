// Black-box tests of a restore that is interrupted or overtaken: detamp
// reads from a pipe that the test feeds, so the test can act while the
// temporary file exists.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/unsqueeze/blackbox.h"

namespace detamp_test {
namespace {

using testsupport::TempDir;

// detamp started on a named pipe "in.sq" in a directory, its output streams
// going to files outside that directory.
class Running {
 public:
  Running(const TempDir& dir, const TempDir& logs, std::vector<std::string> args) {
    mkfifo((dir / "in.sq").c_str(), 0600);
    std::string prog = testsupport::program("detamp").string();
    std::string out = (logs / "out").string(), err = (logs / "err").string();
    std::string cwd = dir.path().string();
    args.insert(args.begin(), prog);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(o, 1);
      dup2(e, 2);
      ::signal(SIGPIPE, SIG_DFL);
      if (chdir(cwd.c_str()) != 0) _exit(126);
      execv(prog.c_str(), argv.data());
      _exit(127);
    }
    fd_ = open((dir / "in.sq").c_str(), O_WRONLY);  // waits for detamp to open it
  }
  ~Running() {
    if (fd_ >= 0) close(fd_);
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      wait();
    }
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  void feed(std::string_view bytes) {
    ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void close_input() {
    close(fd_);
    fd_ = -1;
  }
  void send(int sig) { kill(pid_, sig); }
  int wait() {
    int st = 0;
    waitpid(pid_, &st, 0);
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  int status_ = -1;
};

// Waits until a temporary file shows up in the directory.
bool temp_appears(const TempDir& dir) {
  for (int i = 0; i < 500; ++i) {
    for (const auto& name : entries(dir.path())) {
      if (name.starts_with(".detamp-")) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string big_file() {
  std::string text;
  while (text.size() < 400000) text += text_sample();
  return squeezer::squeeze(text, named("NOTES.TXT"));
}

TEST(DetampSignals, RemoveTheTemporaryFileAndLeaveAnExistingFileAlone) {
  const std::string file = big_file();
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGBUS}) {
    SCOPED_TRACE(strsignal(sig));
    TempDir dir, logs;
    dir.write("NOTES.TXT", "precious");
    Running run(dir, logs, {"in.sq", "/r"});
    run.feed(std::string_view(file).substr(0, file.size() / 2));
    ASSERT_TRUE(temp_appears(dir));
    run.send(sig);
    EXPECT_EQ(run.wait(), 128 + sig);
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"NOTES.TXT", "in.sq"}));
    EXPECT_EQ(dir.read("NOTES.TXT"), "precious");
  }
}

// A burst of 20 signals, as timeout(1) gives (the child, then its group) and
// a user's repeated kill: the others, of the same kind or not, wait while the
// first one taken removes the temporary file, and detamp ends by that first
// one (SIGHUP is the lowest, so taken first of a mixed burst). Many rounds,
// as a cleanup cut short shows only now and then.
TEST(DetampSignals, ABurstOfSignalsDoesNotCutTheCleanupShort) {
  const std::string file = big_file();
  const std::vector<int> bursts[] = {{SIGTERM}, {SIGINT}, {SIGHUP, SIGINT, SIGPIPE, SIGTERM}};
  for (const auto& burst : bursts) {
    SCOPED_TRACE(strsignal(burst.front()));
    for (int round = 0; round < 10; ++round) {
      SCOPED_TRACE(round);
      TempDir dir, logs;
      Running run(dir, logs, {"in.sq", "/r"});
      run.feed(std::string_view(file).substr(0, file.size() / 2));
      ASSERT_TRUE(temp_appears(dir));
      for (std::size_t k = 0; k < 20; ++k) run.send(burst[k % burst.size()]);
      EXPECT_EQ(run.wait(), 128 + burst.front());
      EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"in.sq"});
    }
  }
}

TEST(DetampSignals, AFileThatAppearsDuringTheRestoreIsNotOverwritten) {
  const std::string file = big_file();
  TempDir dir, logs;
  Running run(dir, logs, {"in.sq"});
  run.feed(std::string_view(file).substr(0, file.size() / 2));
  ASSERT_TRUE(temp_appears(dir));
  dir.write("NOTES.TXT", "written meanwhile");
  run.feed(std::string_view(file).substr(file.size() / 2));
  run.close_input();
  EXPECT_EQ(run.wait(), 1);
  EXPECT_TRUE(logs.read("err").ends_with(
      "detamp: file NOTES.TXT already exists.  Use the /r option to replace\n"))
      << logs.read("err");
  EXPECT_EQ(dir.read("NOTES.TXT"), "written meanwhile");
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"NOTES.TXT", "in.sq"}));
}

TEST(DetampSignals, AnInputCutShortInAPipeLeavesNothing) {
  const std::string file = big_file();
  TempDir dir, logs;
  Running run(dir, logs, {"in.sq"});
  run.feed(std::string_view(file).substr(0, file.size() - 10));
  ASSERT_TRUE(temp_appears(dir));
  run.close_input();
  EXPECT_EQ(run.wait(), 1);
  EXPECT_TRUE(logs.read("err").ends_with("detamp: read error\n"));
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"in.sq"});
}

// The file-size limit, set for detamp alone, is reached while the restored
// file is written: SIGXFSZ removes the temporary file and ends the program,
// unless it was ignored at start, when the write fails and detamp reports a
// write error. Either way no partial file is left and an existing file stays,
// round after round.
TEST(DetampSignals, TheFileSizeLimitLeavesNoPartialFile) {
  const std::string file = big_file();
  for (int round = 0; round < 20; ++round) {
    bool ignored = round % 2 == 1;
    SCOPED_TRACE(ignored ? "SIGXFSZ ignored" : "SIGXFSZ by default");
    SCOPED_TRACE(round);
    TempDir dir;
    dir.write("in.sq", file);
    dir.write("NOTES.TXT", "precious");
    testsupport::RunOptions run;
    run.cwd = dir.path();
    run.filesize_limit = 20 * 1024;
    if (ignored) run.ignored_signals = {SIGXFSZ};
    auto r = testsupport::run(testsupport::program("detamp"), {"in.sq", "/r"}, run);
    if (ignored) {
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(r.err.ends_with("\n detamp: write error\n")) << r.err;
    } else {
      EXPECT_EQ(r.status, 128 + SIGXFSZ);
    }
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"NOTES.TXT", "in.sq"}));
    EXPECT_EQ(dir.read("NOTES.TXT"), "precious");
  }
}

}  // namespace
}  // namespace detamp_test
