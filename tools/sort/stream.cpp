#include "tools/sort/stream.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace sorttool {

namespace {

// The bytes in flight; shared by the two ends, so it lasts as long as either.
// One thread writes and one reads: each copies outside the lock, into the
// room or out of the bytes that only it may touch until it says it is done,
// so the two never wait on each other's copy. A side that has to wait waits
// for half the ring, not for the next few bytes: a thread woken for each
// block would spend about as long waking as merging.
struct Ring {
  explicit Ring(std::size_t capacity) : bytes(capacity) {}

  void put(const unsigned char* buf, std::size_t n) {
    std::unique_lock<std::mutex> hold(lock);
    while (n > 0) {
      if (size == bytes.size()) changed.wait(hold, [this] { return abandoned || size <= bytes.size() / 2; });
      if (abandoned) return;
      std::size_t tail = (head + size) % bytes.size();
      std::size_t k = std::min({n, bytes.size() - size, bytes.size() - tail});
      hold.unlock();
      std::memcpy(bytes.data() + tail, buf, k);
      hold.lock();
      size += k;
      buf += k;
      n -= k;
      if (size >= bytes.size() / 2) changed.notify_all();
    }
  }

  std::size_t take(unsigned char* buf, std::size_t n) {
    std::unique_lock<std::mutex> hold(lock);
    if (size == 0) changed.wait(hold, [this] { return written || size >= bytes.size() / 2; });
    if (size == 0 && failed) throw WriterFailed();
    std::size_t k = std::min({n, size, bytes.size() - head});
    hold.unlock();
    std::memcpy(buf, bytes.data() + head, k);
    hold.lock();
    head = (head + k) % bytes.size();
    size -= k;
    if (size <= bytes.size() / 2) changed.notify_all();
    return k;
  }

  // A writer that ends without being closed has failed.
  void end(bool writing, bool closed) {
    std::lock_guard<std::mutex> hold(lock);
    (writing ? written : abandoned) = true;
    if (writing) failed = !closed;
    changed.notify_all();
  }

  std::mutex lock;
  std::condition_variable changed;
  std::vector<unsigned char> bytes;
  std::size_t head = 0;     // next byte to take
  std::size_t size = 0;     // bytes held
  bool written = false;     // the writer has gone
  bool failed = false;      // it went without closing its end
  bool abandoned = false;   // the reader has gone
};

class End : public toollib::HostFile {
 public:
  End(std::shared_ptr<Ring> ring, bool writing) : ring_(std::move(ring)), writing_(writing) {}
  ~End() override { end(false); }
  std::size_t read(unsigned char* buf, std::size_t n) override { return ring_->take(buf, n); }
  void write(const unsigned char* buf, std::size_t n) override { ring_->put(buf, n); }
  void truncate() override {}
  std::optional<toollib::FileId> id() const override { return std::nullopt; }
  bool interactive() const override { return false; }
  void close() override { end(true); }

 private:
  void end(bool closed) {
    if (ended_) return;
    ended_ = true;
    ring_->end(writing_, closed);
  }

  std::shared_ptr<Ring> ring_;
  bool writing_;
  bool ended_ = false;
};

}  // namespace

Stream::Stream(std::size_t capacity) {
  auto ring = std::make_shared<Ring>(capacity);
  writer_ = std::make_unique<End>(ring, true);
  reader_ = std::make_unique<End>(ring, false);
}

// The reader goes first: a writer still writing is let go before anything
// waits for it.
Stream::~Stream() {
  reader_.reset();
  writer_.reset();
}

}  // namespace sorttool
