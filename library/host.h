// The host layer: everything the tool library asks of the operating system.
//
// The portable routines reach files, the command text and the directory only
// through Host and HostFile. PosixHost is the real one; tests use a fake.
// A host service that fails throws HostError, whose text is one line naming
// the file and the reason ("out: No space left on device"); the program frame
// puts the program's name before it.
//
// Threads: openread, openwrite, deletefile, openlimit and processors may be
// called from several threads at once; the other Host services belong to the
// thread that runs the program's frame. A HostFile is used by one thread at a
// time (any thread, and it may be handed on), but for a regular file's
// readat, which several threads may call at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace toollib {

class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Identity of a regular file: two names designate the same file when equal.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileId&) const = default;
};

// Where a regular file's offset stands and the size the system gives it.
struct FileExtent {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// Two clocks read together by a thread: one that runs on whatever the
// thread does, and the processor time the thread has had. Over work that
// never waits of itself, the first gains on the second by the time the
// thread was kept from a processor by other work.
struct ThreadClocks {
  std::chrono::nanoseconds wall{0};
  std::chrono::nanoseconds ran{0};
};

// What a regular file offers beyond reading in sequence. Its size is a hint,
// never the end: a file of a pseudo file system may claim no bytes, or more
// than it holds, and any file may grow or be cut while it is read. Only
// read() tells where a file ends.
class RegularFile {
 public:
  // Where the file's offset stands and its size.
  virtual FileExtent extent() const = 0;
  // Reads up to n bytes from offset at into buf, without moving the file's
  // offset, so that several threads can each read a stretch of their own;
  // returns how many, 0 at the end of the file.
  virtual std::size_t readat(std::uint64_t at, unsigned char* buf, std::size_t n) const = 0;
  // Moves the file's offset to at, as reading up to there would.
  virtual void seek(std::uint64_t at) = 0;

 protected:
  ~RegularFile() = default;
};

// An open byte stream: read and written in blocks, never a character at a time.
class HostFile {
 public:
  virtual ~HostFile() = default;
  // Reads up to n bytes into buf; returns how many, 0 at the end of input.
  virtual std::size_t read(unsigned char* buf, std::size_t n) = 0;
  // Writes all n bytes or throws.
  virtual void write(const unsigned char* buf, std::size_t n) = 0;
  // Cuts the file to length 0.
  virtual void truncate() = 0;
  // The identity of the file when it is a regular file.
  virtual std::optional<FileId> id() const = 0;
  // True for a terminal: output to it is handed over line by line.
  virtual bool interactive() const = 0;
  // The services of a regular file; nullptr for anything else (a pipe, a
  // terminal, a device).
  virtual RegularFile* regular() { return nullptr; }
  // Closes the file. Some systems report only here that written data could
  // not be kept (a full quota, a network file system): that throws, as a
  // failed write does. Nothing is read or written after it; a file destroyed
  // without close() is closed unchecked.
  virtual void close() = 0;
};

// True for a regular file with bytes left to read: its offset is below its
// size. A pipe or a device has none that could be the program's own output.
bool unread(HostFile& file);

class Host {
 public:
  virtual ~Host() = default;
  // The name the program was started by, without its directory.
  virtual std::string programname() = 0;
  // The raw command text after the program name.
  virtual std::string commandtext() = 0;
  virtual std::unique_ptr<HostFile> stdinput() = 0;
  virtual std::unique_ptr<HostFile> stdoutput() = 0;
  virtual std::unique_ptr<HostFile> console() = 0;
  // Opens an existing file for reading.
  virtual std::unique_ptr<HostFile> openread(const std::string& name) = 0;
  // Opens a file for writing, creating it if it does not exist; its contents
  // stay until truncate().
  virtual std::unique_ptr<HostFile> openwrite(const std::string& name) = 0;
  // The identity of the regular file a name designates, through links;
  // nothing when there is none (no such file, a directory, a device).
  virtual std::optional<FileId> fileid(const std::string& name) = 0;
  // Names of the regular files in the current directory, in directory order.
  virtual std::vector<std::string> listfiles() = 0;
  // Deletes the named file.
  virtual void deletefile(const std::string& name) = 0;
  // Creates a fresh private directory for the program's temporary files and
  // makes it the place of relative names given to openread, openwrite and
  // deletefile from now on. The directory and everything in it are removed
  // at the end of the program, whichever way it ends.
  virtual void useprivatedir() = 0;
  // How many files the program may have open at once, the standard streams
  // included.
  virtual std::size_t openlimit() = 0;
  // Makes room for count open files at once in the program's table of
  // them, before it starts threads: the system grows that table while
  // threads run only after waiting for them all (milliseconds each time).
  // Nothing is opened; where the room cannot be had, nothing happens.
  virtual void reservefiles(std::size_t count) { (void)count; }
  // Has every thread allocate from the heap the program started with, not
  // from one of its own, which would reserve address space the first time
  // the thread allocates: a limit on address space then meets what the
  // threads' work takes, never such reserves. Before threads start.
  virtual void shareheap() {}
  // Keeps the signals that end the program with a cleanup away from the
  // calling thread (block), or lets them reach it again. A thread starts with
  // the signals its creator keeps away, so threads made between the two
  // calls never take one, not even before their first instruction: those
  // signals are taken, and the cleanup done, by the main thread alone, while
  // the workers go on undisturbed. A worker's write beyond the file-size
  // limit then fails like any other write.
  virtual void blocksignals(bool block) = 0;
  // How many processors the program may run on (its affinity), at least 1.
  virtual unsigned processors() = 0;
  // The calling thread's clocks, now. Where the system keeps no processor
  // time of a thread, it has run all the time.
  virtual ThreadClocks threadclocks() = 0;
};

// The host every library routine uses; set by the program frame (or a test).
Host& host();
void usehost(Host& h);

// Runs work(k) for every k below n: work(0) on the calling thread, each
// other on a thread of its own, started by the rule in host/onthreads.cpp:
// the cleanup signals kept from it, and room bytes held for each thread
// (the calling one's first) while the threads start, for what a thread may
// still allocate once working. The work of a thread the system refuses (for
// want of memory or of threads) is done by the calling thread after its own.
// Returns once all is done, rethrowing what the lowest k threw.
void onthreads(unsigned n, std::size_t room, const std::function<void(unsigned)>& work);

// The real host: the program's arguments, the process's standard streams,
// POSIX files and the current directory. A standard stream the program was
// started without is held open on /dev/null, so that no file takes its
// place: closed standard input reads as empty, a closed error stream loses
// the messages, and writing to a closed standard output fails.
//
// Its private directory is made in TMPDIR (or /tmp when that is unset or
// empty) and removed by the destructor; SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGPIPE, SIGXFSZ and SIGBUS remove it too and then take their default
// effect,
// unless the program was started with the signal ignored; further ones that
// come meanwhile wait until it is gone.
class PosixHost : public Host {
 public:
  PosixHost(int argc, char** argv);
  ~PosixHost() override;
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;
  std::string programname() override;
  std::string commandtext() override;
  std::unique_ptr<HostFile> stdinput() override;
  std::unique_ptr<HostFile> stdoutput() override;
  std::unique_ptr<HostFile> console() override;
  std::unique_ptr<HostFile> openread(const std::string& name) override;
  std::unique_ptr<HostFile> openwrite(const std::string& name) override;
  std::optional<FileId> fileid(const std::string& name) override;
  std::vector<std::string> listfiles() override;
  void deletefile(const std::string& name) override;
  void useprivatedir() override;
  std::size_t openlimit() override;
  void reservefiles(std::size_t count) override;
  void shareheap() override;
  void blocksignals(bool block) override;
  unsigned processors() override;
  ThreadClocks threadclocks() override;

 private:
  // Where a name given to openread, openwrite or deletefile lies.
  std::string place(const std::string& name) const;

  std::string name_;
  std::vector<std::string> args_;
  std::string privatedir_;  // empty until useprivatedir
  bool stdoutclosed_ = false;
};

}  // namespace toollib
