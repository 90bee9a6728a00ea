// An in-memory host for unit tests of the tool library: a command text,
// standard input, captured standard output and console, and a directory of
// named files.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/host.h"

namespace testsupport {

class FakeHost : public toollib::Host {
 public:
  std::string command;                       // the raw command text
  std::string input;                         // standard input
  std::string out;                           // what was written to standard output
  std::string err;                           // what was written to the console
  std::map<std::string, std::string> files;  // the current directory
  std::vector<std::string> order;            // directory order of listfiles (default: files)
  std::size_t readsize = SIZE_MAX;           // most bytes handed over per read
  std::size_t reads = 0;                     // read requests served
  std::size_t writes = 0;                    // write requests served
  bool fullout = false;                      // standard output fails every write

  std::string commandtext() override { return command; }
  std::unique_ptr<toollib::HostFile> stdinput() override;
  std::unique_ptr<toollib::HostFile> stdoutput() override;
  std::unique_ptr<toollib::HostFile> console() override;
  std::unique_ptr<toollib::HostFile> openread(const std::string& name) override;
  std::unique_ptr<toollib::HostFile> openwrite(const std::string& name) override;
  std::vector<std::string> listfiles() override;
};

}  // namespace testsupport
