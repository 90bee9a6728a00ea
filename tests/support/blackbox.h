// The harness for black-box cases of a fixed shape: one program, its
// arguments and standard input, and the standard output, standard error and
// exit status it must give. Each case runs in a fresh, empty temporary
// directory, so that nothing a case does (a redirection, a wildcard) touches
// the source tree or another case.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

struct Case {
  std::string name;  // what the case shows, in the style of a test name
  std::string program;
  std::vector<std::string> args;
  std::string input;
  std::string want_out;
  std::string want_err;
  int want_status = 0;
};

// Runs the case and checks stdout, stderr and the exit status.
void check(const Case& c);

// Runs every case, each under a SCOPED_TRACE of its name and command.
void checkall(const std::vector<Case>& cases);

// The case's program and arguments, unprintable bytes escaped, and the start
// of its input: what a failure report needs to show.
std::string describe(const Case& c);

// Bytes as a C-like literal: printable ASCII as is, everything else \xNN.
std::string visible(const std::string& bytes, std::size_t limit = 60);

// A case that must end normally with want_out on stdout and nothing on stderr.
Case good(std::string name, std::string program, std::vector<std::string> args, std::string input,
          std::string want_out);

// The one-line message a command-line failure writes on stderr.
inline std::string line(const std::string& text) { return text + "\n"; }

// n copies of text.
std::string repeat(const std::string& text, std::size_t n);

// A case whose program is stopped by a command-line message: the message
// alone on stderr, nothing on stdout, status 1.
Case refused(std::string name, std::string program, std::vector<std::string> args,
             const std::string& message);

// stderr holds exactly one line: something naming the output, ": ", the reason.
void expect_one_line_naming(const std::string& err, const std::string& reason);

}  // namespace testsupport
