// Small helpers shared by the library's unit tests: building library strings
// from text, reading a descriptor to its end, and running initio on a fake
// host while keeping what it left behind (status, arguments, console text).
//
// The library's state is process-wide and re-created by every initio, so each
// test sets up its own FakeHost and calls initio (or run_filter) on it before
// touching a stream or the argument list.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/cmdline.h"
#include "library/streams.h"
#include "library/text.h"
#include "tests/support/fakehost.h"

namespace libtest {

// The characters a text reads as: each byte's code, a NUL byte as NUL_MARK.
inline std::vector<toollib::Char> codes(std::string_view text) {
  std::vector<toollib::Char> out;
  for (unsigned char b : text) out.push_back(toollib::bytechar(b));
  return out;
}

// Every character getcf delivers on fd up to and including the first
// EOF_MARK (at most limit characters, so that a fault cannot loop forever).
inline std::vector<toollib::Char> drain(int fd, std::size_t limit = 1 << 22) {
  std::vector<toollib::Char> out;
  toollib::Char c = 0;
  while (out.size() < limit) {
    toollib::getcf(c, fd);
    out.push_back(c);
    if (c == toollib::EOF_MARK) break;
  }
  return out;
}

// The arguments initio left, as bytes.
inline std::vector<std::string> arguments() {
  std::vector<std::string> out;
  toollib::String s;
  for (int n = 1; n <= toollib::nargs(); ++n) {
    toollib::getarg(n, s, toollib::STRING_CAPACITY);
    out.push_back(s.bytes());
  }
  return out;
}

// What a filter whose body only looks at its arguments ends with.
struct Outcome {
  int status = -1;
  bool bodyran = false;            // initio returned and the body started
  std::vector<std::string> args;   // the arguments, when the body ran
};

inline Outcome& recorded() {
  static Outcome o;
  return o;
}

// Runs the whole frame (initio, a body that records the arguments, flush (0))
// on h; h.err and h.files show the rest.
inline Outcome scan(testsupport::FakeHost& h) {
  recorded() = Outcome{};
  int status = toollib::run_filter(h, [] {
    recorded().bodyran = true;
    recorded().args = arguments();
  });
  recorded().status = status;
  return recorded();
}

// A fake host that also records, in order, every block handed to standard
// output, the console and files opened for writing, so that the order between
// them shows. Its standard output can be made a terminal.
class LoggingHost : public testsupport::FakeHost {
 public:
  std::vector<std::string> log;  // "out:<bytes>", "err:<bytes>" or "<name>:<bytes>"
  bool terminal = false;         // standard output is interactive

  std::unique_ptr<toollib::HostFile> stdoutput() override {
    return std::make_unique<Logged>(FakeHost::stdoutput(), log, "out:", terminal);
  }
  std::unique_ptr<toollib::HostFile> console() override {
    return std::make_unique<Logged>(FakeHost::console(), log, "err:", false);
  }
  std::unique_ptr<toollib::HostFile> openwrite(const std::string& name) override {
    return std::make_unique<Logged>(FakeHost::openwrite(name), log, name + ":", false);
  }

 private:
  class Logged : public toollib::HostFile {
   public:
    Logged(std::unique_ptr<toollib::HostFile> inner, std::vector<std::string>& log,
           std::string tag, bool interactive)
        : inner_(std::move(inner)), log_(log), tag_(std::move(tag)), interactive_(interactive) {}
    std::size_t read(unsigned char* buf, std::size_t n) override { return inner_->read(buf, n); }
    void write(const unsigned char* buf, std::size_t n) override {
      log_.push_back(tag_ + std::string(reinterpret_cast<const char*>(buf), n));
      inner_->write(buf, n);
    }
    void truncate() override { inner_->truncate(); }
    std::optional<toollib::FileId> id() const override { return inner_->id(); }
    bool interactive() const override { return interactive_; }
    void close() override { inner_->close(); }

   private:
    std::unique_ptr<toollib::HostFile> inner_;
    std::vector<std::string>& log_;
    std::string tag_;
    bool interactive_;
  };
};

// A command text of n words "1", "2", ..., "n" separated by blanks.
inline std::string numberedwords(int n) {
  std::string text;
  for (int k = 1; k <= n; ++k) {
    if (k > 1) text += ' ';
    text += std::to_string(k);
  }
  return text;
}

}  // namespace libtest
