// An in-memory host for unit tests of the tool library: a command text,
// standard input, captured standard output and console, and a directory of
// named files. It takes a lock around every service and every file's read,
// write and close, so that threads may share it as host.h allows; its
// fields are for the test to set before and read after the run.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "library/host.h"

namespace testsupport {

class FakeHost : public toollib::Host {
 public:
  std::string program = "tool";              // what programname says
  std::string command;                       // the raw command text
  std::string input;                         // standard input
  std::string inputfile;                     // when set, standard input is this file of files
  std::string outputfile;                    // when set, standard output appends to this file
  std::string out;                           // what was written to standard output
  std::string err;                           // what was written to the console
  std::map<std::string, std::string> files;  // the current directory
  std::vector<std::string> order;            // directory order of listfiles (default: files)
  std::size_t readsize = SIZE_MAX;           // most bytes handed over per read
  std::size_t reads = 0;                     // read requests served
  std::optional<std::size_t> claimedsize;    // when set, the size every regular file claims
  std::size_t readats = 0;                   // positional reads (readat) served
  std::size_t readatsleft = SIZE_MAX;        // positional reads served before the file seems cut
  std::size_t writes = 0;                    // write requests served
  bool fullout = false;                      // standard output fails every write
  std::set<std::string> refused;             // names that can be neither opened nor created
  std::string privatedir;                    // set by useprivatedir, "private" then
  std::vector<std::string> closed;           // the files closed, in order ("standard output", ...)
  std::set<std::string> badclose;            // files whose close fails ("name: Input/output error")
  std::size_t maxopen = 1024;                // what openlimit says
  unsigned cpus = 4;                         // what processors says
  // Every thread's clocks gain 1 ms at each reading; a starved thread has
  // run none of it, else all of it.
  bool starved = false;
  std::set<std::string> fullfiles;           // files whose every write fails (no space)
  std::set<std::string> nomemory;            // files whose creation throws std::bad_alloc
  std::set<std::string> badread;             // files whose reads fail from their middle on
  // When set, called before each read of standard input with its text and
  // the offset read from, under the lock: it may change the text, as a file
  // grown, cut or rewritten while it is read.
  std::function<void(std::string& text, std::size_t at)> onread;
  std::string served;                        // what the reads of standard input handed over
  std::mutex lock;                           // held by every service and file operation

  // Makes text standard input: the regular file "in" when regular, else a pipe.
  void feed(const std::string& text, bool regular);

  std::string programname() override { return program; }
  std::string commandtext() override { return command; }
  std::unique_ptr<toollib::HostFile> stdinput() override;
  std::unique_ptr<toollib::HostFile> stdoutput() override;
  std::unique_ptr<toollib::HostFile> console() override;
  std::unique_ptr<toollib::HostFile> openread(const std::string& name) override;
  std::unique_ptr<toollib::HostFile> openwrite(const std::string& name) override;
  // The identity openread's file would have, when the file exists.
  std::optional<toollib::FileId> fileid(const std::string& name) override;
  std::vector<std::string> listfiles() override;
  // Erases the file from files; a missing one is a HostError.
  void deletefile(const std::string& name) override;
  // From now on a relative name means "private/name" in files.
  void useprivatedir() override;
  std::size_t openlimit() override { return maxopen; }
  // The fake installs no signal handlers, so there is nothing to keep away.
  void blocksignals(bool) override {}
  unsigned processors() override { return cpus; }
  toollib::ThreadClocks threadclocks() override;

 private:
  std::string place(const std::string& name) const;
  std::atomic<std::int64_t> ticks_{0};  // milliseconds the clocks have gained
};

}  // namespace testsupport
