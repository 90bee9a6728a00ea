// The POSIX host.
//
// Version: a POSIX system has directories, so it reports version 2.
// Console: standard output ("CON:") and standard error; the printer "PRN:"
// is /dev/lp0. The screen is cleared with the terminal's escape sequences,
// only when standard output is a terminal.
// Names: "\" is turned into "/" before a name reaches the file system. A
// name that begins with a drive prefix ("b:") can be neither opened nor
// created, as this host has no drives.
// Files: an output file is restored into ".detamp-XXXXXX" in the output's
// directory, gets 0666 less the umask, and is renamed to the output name at
// the end (with link() and unlink(), or renameat2 without replacing, when an
// existing file must be kept). A file that replaces an existing regular file
// is synced to the disk before the rename. SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGPIPE, SIGXFSZ and SIGBUS remove the temporary file before the signal
// ends the program; one that was ignored at start stays ignored.
#pragma once

#include <sys/types.h>

#include "unsqueeze/host.h"

namespace detamp {

class PosixHost final : public Host {
 public:
  // Opens /dev/null on each of the descriptors 0, 1 and 2 that is not open,
  // so that neither the input nor the output can take a standard stream's
  // place (messages would go into the restored file, the console would be
  // the input), and tells whether standard output was among them. Called
  // first, before anything is opened; false, with a message where possible,
  // when /dev/null cannot be opened.
  static bool open_standard_streams(bool& stdout_closed);

  // stdout_closed: the console output ("CON:") has no place to go, so
  // writing to it fails.
  explicit PosixHost(bool stdout_closed);
  int version() const override { return 2; }
  void clear_screen() override;
  void put_stdout(std::string_view text) override;
  void put_stderr(std::string_view text) override;
  std::unique_ptr<InputFile> open_input(const std::string& path) override;
  OutputStatus open_output(const OutputRequest& request, const InputFile& input,
                           std::unique_ptr<OutputFile>& output) override;

 private:
  mode_t new_file_mode_;  // 0666 less the umask
  bool stdout_closed_;
};

}  // namespace detamp
