// bracetools, the one program of the family on PATH: it runs one of the
// private programs by name, or tells where they are.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// A host service that failed; the text is the reason.
class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the entry point needs from the system.
class Host {
 public:
  virtual ~Host() = default;
  // The absolute path of the running program's file, links resolved; found
  // through PATH only on a system that cannot tell. Throws HostError.
  virtual std::string ownpath() = 0;
  // Writes all of text to standard output; throws HostError with the reason
  // when it cannot.
  virtual void out(std::string_view text) = 0;
  // Closes standard output, so that a failure the system reports only then
  // is seen; throws HostError with the reason.
  virtual void closeout() = 0;
  // The error stream is the last resort: a failure there goes unreported.
  virtual void err(std::string_view text) = 0;
  // Replaces this process by the program at path with the argument vector
  // argv (argv[0] included). Returns only when that failed, with the reason.
  virtual std::string exec(const std::string& path, const std::vector<std::string>& argv) = 0;
};

// The private directory of the programs that belongs to the entry point
// whose file is ownpath.
std::string privatedir(const std::string& ownpath);

// Acts on the arguments after the entry point's own name and returns the
// exit status, unless a program replaced the process.
int launch(const std::vector<std::string>& args, Host& host);

}  // namespace launcher
