// Black-box runner: starts a built program with argv and stdin in a working
// directory and collects its stdout, stderr and exit status.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct Result {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal number
  long peak_kib = 0;  // the program's peak resident memory in KiB
};

// Path of a program in the build's bin directory.
std::filesystem::path program(const std::string& name);

// Runs program with args; input is written to its stdin (closed afterwards).
Result run(const std::filesystem::path& program, const std::vector<std::string>& args,
           const std::string& input = "", const std::filesystem::path& cwd = ".");

// How the run() overload below starts the program. By default its standard
// output is collected in Result::out, as above; it can instead go to a file
// opened for writing (such as /dev/full, to provoke a write failure), or to a
// pipe whose reading end is closed before the program starts (to provoke
// SIGPIPE). Result::out is then empty.
struct RunOptions {
  std::string input;
  std::filesystem::path cwd = ".";
  std::filesystem::path stdout_file;  // used when not empty
  bool stdout_append = false;         // stdout_file opened for appending, as ">>" does
  std::filesystem::path stdin_file;   // used instead of input when not empty
  off_t stdin_offset = 0;             // where the program finds stdin_file's offset
  bool stdout_broken_pipe = false;
  // Start the program without that descriptor (0, 1 or 2) open at all.
  bool close_stdin = false;
  bool close_stdout = false;
  bool close_stderr = false;
  // NAME=VALUE entries added to (or replacing in) the program's environment.
  std::vector<std::string> env;
  // Signals the program starts with ignored.
  std::vector<int> ignored_signals;
  // The program's file-size limit in bytes (RLIMIT_FSIZE), when not 0.
  unsigned long filesize_limit = 0;
  // The program's limit on open descriptors (RLIMIT_NOFILE), when not 0.
  unsigned long open_files_limit = 0;
  // The program's address-space limit in bytes (RLIMIT_AS), when not 0.
  unsigned long address_space_limit = 0;
  // When not 0: a program still running this many seconds after it started
  // is killed (SIGKILL, so status 128 + 9), and a hang fails instead of
  // stalling the test.
  int watchdog_seconds = 0;
};

// The environment entries that make every close of the file at path (an
// absolute path without links) fail with EIO after releasing the descriptor,
// through a shim preloaded into the program.
std::vector<std::string> closefails(const std::filesystem::path& path);

Result run(const std::filesystem::path& program, const std::vector<std::string>& args,
           const RunOptions& options);

// A program started and not yet waited for: its pid, and the writing end of
// its standard input (options.input is not written; the test writes what it
// likes, and may signal the program, before finish).
struct Started {
  int pid = -1;
  int in = -1;
  int out = -1;  // -1 when standard output is not collected
  int err = -1;
  RunOptions options;
};

Started spawn(const std::filesystem::path& program, const std::vector<std::string>& args,
              const RunOptions& options);
// Writes input to the program's standard input and closes it, collects its
// output and waits for its end; run() is spawn then finish with
// options.input.
Result finish(Started& started, const std::string& input = "");

// A fresh temporary directory, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport
