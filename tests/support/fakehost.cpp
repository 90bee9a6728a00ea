/*
 * Serves a tool's input, output and named files from strings that the FakeHost itself holds. Each
 * stream or open call wraps one of those strings in a FakeFile, which keeps only pointers, an
 * offset and a closed flag, so a write shows at once in the host's fields. The host's counters and
 * failure sets are consulted at each operation, not copied at opening, except for the no-space
 * flag, which is fixed when the file is made.
 */
#include "tests/support/fakehost.h"

#include <algorithm>
#include <functional>
#include <new>

namespace testsupport {

namespace {

// The string pointers are not owned. A std::map keeps its entries in place while others are added,
// so they hold until the file's own name is erased.
class FakeFile : public toollib::HostFile, public toollib::RegularFile {
 public:
  // Reads from source (if any) and appends writes to sink (if any). A file
  // with an id is a regular file; one without is a pipe.
  FakeFile(FakeHost& h, std::string* source, std::string* sink, std::string name,
           std::optional<toollib::FileId> id, bool full = false)
      : h_(h), source_(source), sink_(sink), name_(std::move(name)), id_(id), full_(full) {}

  std::size_t read(unsigned char* buf, std::size_t n) override {
    std::lock_guard<std::mutex> hold(h_.lock);
    ++h_.reads;
    if (source_ == nullptr) throw toollib::HostError(name_ + ": Bad file descriptor");
    // Fails by the offset before the read: with 10 bytes and a readsize of 5, the first read
    // succeeds and the second, at 5, throws. An empty file fails at once.
    if (h_.badread.contains(name_) && 2 * pos_ >= source_->size())
      throw toollib::HostError(name_ + ": Input/output error");
    bool input = name_ == "standard input";
    // Runs before the size is looked at, so this same read sees the changed text. The mutex is not
    // recursive: the hook must not call anything that takes it.
    if (input && h_.onread) h_.onread(*source_, pos_);
    // A file cut below the offset reads as ended there.
    std::size_t k = pos_ < source_->size() ? std::min({n, h_.readsize, source_->size() - pos_}) : 0;
    if (k == 0) return 0;
    std::copy_n(source_->data() + pos_, k, buf);
    if (input) h_.served.append(source_->data() + pos_, k);
    pos_ += k;
    return k;
  }

  toollib::RegularFile* regular() override { return id_ ? this : nullptr; }

  // The size is the source's, or the one the host has it claim.
  toollib::FileExtent extent() const override {
    std::lock_guard<std::mutex> hold(h_.lock);
    std::size_t size = source_ != nullptr ? source_->size() : sink_ != nullptr ? sink_->size() : 0;
    // A claimed size changes this answer alone; reads still end at the real one.
    return toollib::FileExtent{pos_, h_.claimedsize.value_or(size)};
  }

  // In pieces of at most readsize, as reads are; once readatsleft are
  // served the file seems to end there, as one cut short meanwhile would.
  std::size_t readat(std::uint64_t at, unsigned char* buf, std::size_t n) const override {
    std::lock_guard<std::mutex> hold(h_.lock);
    // Leaves pos_ alone, and neither onread nor badread applies here. Calls that return 0 use up
    // none of readatsleft.
    if (source_ == nullptr || h_.readatsleft == 0 || at >= source_->size()) return 0;
    --h_.readatsleft;
    ++h_.readats;
    std::size_t k = std::min({n, h_.readsize, static_cast<std::size_t>(source_->size() - at)});
    std::copy_n(source_->data() + at, k, buf);
    return k;
  }

  void seek(std::uint64_t at) override { pos_ = static_cast<std::size_t>(at); }

  void write(const unsigned char* buf, std::size_t n) override {
    std::lock_guard<std::mutex> hold(h_.lock);
    ++h_.writes;
    if (full_) throw toollib::HostError(name_ + ": No space left on device");
    if (sink_ == nullptr || closed_) throw toollib::HostError(name_ + ": Bad file descriptor");
    // Writes go to the end whatever pos_ is; only truncate makes them start afresh.
    sink_->append(reinterpret_cast<const char*>(buf), n);
  }

  void truncate() override {
    std::lock_guard<std::mutex> hold(h_.lock);
    if (sink_ != nullptr) sink_->clear();
  }
  std::optional<toollib::FileId> id() const override { return id_; }
  bool interactive() const override { return false; }
  void close() override {
    std::lock_guard<std::mutex> hold(h_.lock);
    closed_ = true;
    // Recorded before the failure is thrown, so a file whose close fails is listed too.
    h_.closed.push_back(name_);
    if (h_.badclose.count(name_) != 0) throw toollib::HostError(name_ + ": Input/output error");
  }

 private:
  FakeHost& h_;
  std::string* source_;
  std::string* sink_;
  std::string name_;
  std::optional<toollib::FileId> id_;
  bool full_;
  bool closed_ = false;
  std::size_t pos_ = 0;
};

toollib::FileId idof(const std::string& name) {
  // Derived from the name alone, so every way of reaching one file gives equal identities.
  return toollib::FileId{1, std::hash<std::string>{}(name)};
}

}  // namespace

std::unique_ptr<toollib::HostFile> FakeHost::stdinput() {
  if (!inputfile.empty()) {
    // The file keeps the name "standard input", which is what badread, badclose and closed go by.
    return std::make_unique<FakeFile>(*this, &files[inputfile], nullptr, "standard input",
                                      idof(inputfile));
  }
  return std::make_unique<FakeFile>(*this, &input, nullptr, "standard input", std::nullopt);
}

std::unique_ptr<toollib::HostFile> FakeHost::stdoutput() {
  if (!outputfile.empty()) {
    return std::make_unique<FakeFile>(*this, nullptr, &files[outputfile], "standard output",
                                      idof(outputfile), fullout);
  }
  return std::make_unique<FakeFile>(*this, nullptr, &out, "standard output", std::nullopt,
                                    fullout);
}

std::unique_ptr<toollib::HostFile> FakeHost::console() {
  return std::make_unique<FakeFile>(*this, nullptr, &err, "standard error", std::nullopt);
}

std::string FakeHost::place(const std::string& name) const {
  // After useprivatedir, "a" becomes "private/a" while "/a" stays. The failure sets are matched
  // against the result, so a test must list "private/a".
  if (privatedir.empty() || name.starts_with('/')) return name;
  return privatedir + "/" + name;
}

std::unique_ptr<toollib::HostFile> FakeHost::openread(const std::string& relative) {
  std::lock_guard<std::mutex> hold(lock);
  std::string name = place(relative);
  if (refused.contains(name)) throw toollib::HostError(name + ": Permission denied");
  auto it = files.find(name);
  if (it == files.end()) throw toollib::HostError(name + ": No such file or directory");
  return std::make_unique<FakeFile>(*this, &it->second, nullptr, name, idof(name));
}

std::unique_ptr<toollib::HostFile> FakeHost::openwrite(const std::string& relative) {
  std::lock_guard<std::mutex> hold(lock);
  std::string name = place(relative);
  if (refused.contains(name)) throw toollib::HostError(name + ": Permission denied");
  // Thrown before the entry is made, so a failed creation leaves no file.
  if (nomemory.contains(name)) throw std::bad_alloc();
  // Creates a missing file empty but keeps an existing one's contents.
  std::string& contents = files[name];
  return std::make_unique<FakeFile>(*this, nullptr, &contents, name, idof(name),
                                    fullfiles.contains(name));
}

std::optional<toollib::FileId> FakeHost::fileid(const std::string& relative) {
  std::string name = place(relative);
  if (!files.contains(name)) return std::nullopt;
  return idof(name);
}

std::vector<std::string> FakeHost::listfiles() {
  if (!order.empty()) return order;
  std::vector<std::string> names;
  for (const auto& entry : files) names.push_back(entry.first);
  return names;
}

void FakeHost::deletefile(const std::string& relative) {
  std::lock_guard<std::mutex> hold(lock);
  std::string name = place(relative);
  if (files.erase(name) == 0) throw toollib::HostError(name + ": No such file or directory");
}

void FakeHost::feed(const std::string& text, bool regular) {
  if (regular) {
    files["in"] = text;
    inputfile = "in";
  } else {
    input = text;
  }
}

void FakeHost::useprivatedir() { privatedir = "private"; }

toollib::ThreadClocks FakeHost::threadclocks() {
  // One counter serves all threads: successive readings give 1, 2, 3 ms, whichever thread asks.
  const std::chrono::milliseconds wall(++ticks_);
  return {wall, starved ? std::chrono::milliseconds(0) : wall};
}

}  // namespace testsupport
