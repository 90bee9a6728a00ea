/*
 * Makes the writing thread wait while the ring is full and the reading thread while it is empty,
 * under one mutex and one condition variable. The two ends forward to put and take, and closing an
 * end sets the flag that releases the other side. Both ends hold a reference, so the channel must
 * outlive them.
 */
#include "tools/sort/channel.h"

#include <algorithm>
#include <cstring>

namespace sorttool {

namespace {

class End : public toollib::HostFile {
 public:
  End(Channel& channel, bool writing) : channel_(channel), writing_(writing) {}
  ~End() override { close(); }
  std::size_t read(unsigned char* buf, std::size_t n) override { return channel_.take(buf, n); }
  void write(const unsigned char* buf, std::size_t n) override { channel_.put(buf, n); }
  void truncate() override {}
  std::optional<toollib::FileId> id() const override { return std::nullopt; }
  bool interactive() const override { return false; }
  void close() override {
    // An explicit close is followed by the destructor's, which then does nothing.
    if (ended_) return;
    ended_ = true;
    if (writing_)
      channel_.endwriting();
    else
      channel_.endreading();
  }

 private:
  Channel& channel_;
  bool writing_;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<toollib::HostFile> Channel::writer() { return std::make_unique<End>(*this, true); }

std::unique_ptr<toollib::HostFile> Channel::reader() { return std::make_unique<End>(*this, false); }

void Channel::put(const unsigned char* buf, std::size_t n) {
  std::unique_lock<std::mutex> hold(lock_);
  while (n > 0) {
    changed_.wait(hold, [this] { return abandoned_ || size_ < ring_.size(); });
    if (abandoned_) return;
    std::size_t tail = (head_ + size_) % ring_.size();
    // Stops at the ring's last cell: with 8 cells, head_ 6 and size_ 1, 4 bytes go in as 1, then 3
    // from cell 0.
    std::size_t k = std::min({n, ring_.size() - size_, ring_.size() - tail});
    std::memcpy(ring_.data() + tail, buf, k);
    size_ += k;
    buf += k;
    n -= k;
    // Told before the next wait, or a full ring would leave both threads asleep.
    changed_.notify_all();
  }
}

std::size_t Channel::take(unsigned char* buf, std::size_t n) {
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait(hold, [this] { return written_ || size_ > 0; });
  std::size_t k = std::min({n, size_, ring_.size() - head_});
  std::memcpy(buf, ring_.data() + head_, k);
  head_ = (head_ + k) % ring_.size();
  size_ -= k;
  changed_.notify_all();
  return k;
}

void Channel::endwriting() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    written_ = true;
  }
  changed_.notify_all();
}

void Channel::endreading() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    abandoned_ = true;
  }
  changed_.notify_all();
}

}  // namespace sorttool
