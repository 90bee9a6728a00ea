#include "tools/find/relay.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "library/streams.h"
#include "library/utils.h"
#include "tools/find/search.h"

namespace findtool {

namespace {
// How long the turn stays at a piece before a thread that may start none
// takes the piece over: longer than a piece's search, shorter than the time
// the system lends a processor to another program.
constexpr std::chrono::microseconds HELD_UP{1000};
// Bytes of a block of the pool at most.
constexpr std::size_t BLOCK = 1 << 14;
}  // namespace

unsigned char* Room::reserve(std::size_t n) {
  if (n > room_) {
    std::size_t room = std::max(n, room_ * 2);
    std::unique_ptr<unsigned char[], Free> bytes(
        static_cast<unsigned char*>(::operator new[](room, std::align_val_t{ALIGN})));
    if (size_ != 0) std::memcpy(bytes.get(), bytes_.get(), size_);
    bytes_ = std::move(bytes);
    room_ = room;
  }
  return bytes_.get();
}

void Room::append(const unsigned char* first, const unsigned char* last) {
  auto n = static_cast<std::size_t>(last - first);
  if (n == 0) return;
  std::memcpy(reserve(size_ + n) + size_, first, n);
  size_ += n;
}

Relay::Relay(std::size_t pieces, std::size_t window, std::size_t held, std::size_t pool,
             std::size_t input)
    : ring_(std::max(window, pieces)),
      counts_(ring_.size(), -1),
      bases_(ring_.size()),
      helped_(ring_.size(), 0),
      held_(held),
      blocksize_(blocksize(held)),
      perpiece_((held + blocksize_ - 1) / blocksize_),
      queue_(pieces) {
  // More blocks than every piece's whole room would never be lent.
  const std::size_t blocks = std::clamp(pool / blocksize_, perpiece_, pieces * perpiece_);
  unsigned char* block = pool_.reserve(blocks * blocksize_);
  free_.reserve(blocks);
  for (std::size_t k = 0; k < blocks; ++k, block += blocksize_) free_.push_back(block);
  spare_.reserve(pieces);
  for (std::size_t k = 0; k < pieces; ++k) {
    auto p = std::make_unique<Piece>();
    p->blocks.reserve(perpiece_);
    p->input.reserve(input);
    spare_.push_back(std::move(p));
  }
}

std::size_t Relay::blocksize(std::size_t held) { return std::clamp<std::size_t>(held / 4, 1, BLOCK); }

std::unique_ptr<Piece> Relay::start(const Help& help, Piece* own, const Again& again) {
  Lock lock(mutex_);
  bool waited = false;
  for (;;) {
    if (next_ >= stop_) return nullptr;
    if (startable()) break;
    if (help && count_ != 0) {
      std::unique_ptr<Piece> p = std::move(queue_[head_]);
      head_ = (head_ + 1) % queue_.size();
      --count_;
      lock.unlock();
      help(std::move(p));
      lock.lock();
      continue;
    }
    if (again && heldup()) {
      // The turn moves every few microseconds while its thread runs: only
      // a turn that has not moved for HELD_UP is taken over.
      const std::uint64_t turn = turn_;
      waited = true;
      ++starting_;
      const bool timeout = spared_.wait_for(lock, HELD_UP) == std::cv_status::timeout;
      --starting_;
      if (timeout && turn_ == turn && heldup()) searchagain(lock, *own, again);
      continue;
    }
    waited = true;
    ++starting_;
    spared_.wait(lock);
    --starting_;
  }
  std::unique_ptr<Piece> p = std::move(spare_.back());
  spare_.pop_back();
  p->blocks.assign(free_.end() - static_cast<std::ptrdiff_t>(perpiece_), free_.end());
  free_.resize(free_.size() - perpiece_);
  p->k = next_++;
  p->waited = waited;
  spared();  // for the next waiting thread, when another may start too
  return p;
}

// The piece at the turn is still being searched, by a thread that writes
// nothing yet, and no other has taken it over. Called with the lock held.
bool Relay::heldup() const {
  return turn_ < next_ && turn_ < stop_ && !writing_ && again_ != turn_ && !ring_[slot(turn_)].done;
}

// Takes over the piece at the turn: the calling thread has the turn while it
// searches the piece again in own and writes its matches as it finds them,
// and then writes the pieces after it that are searched. The piece's own
// thread, once it goes on, finds it superseded, and its work is dropped.
// Called with the lock held.
void Relay::searchagain(Lock& lock, Piece& own, const Again& again) {
  again_ = turn_;
  writing_ = true;
  own.k = turn_;
  own.held = 0;
  own.lines = 0;
  own.base = 0;
  own.after = 0;
  own.writing = true;
  lock.unlock();
  std::exception_ptr failed;
  try {
    again(own);
  } catch (...) {
    failed = std::current_exception();
  }
  lock.lock();
  if (failed && own.k < failedat_) {
    failure_ = failed;
    failedat_ = own.k;
    stop(own.k);
  }
  if (own.k >= stop_) {
    writing_ = false;
    ordered();
    return;
  }
  written(own.lines, own.after);
  drain(lock);
}

// A failed write stops the search there: no piece from the writer's on is
// wanted, and rethrow gives the failure.
template <class Put>
bool Relay::write(Put put) {
  if (broken_) return false;
  try {
    put();
    return true;
  } catch (...) {
    broken_ = std::current_exception();
  }
  Lock lock(mutex_);
  stop(turn_);
  return false;
}

void Relay::counted(const Piece& p) {
  Lock lock(mutex_);
  record(p.k, p.lines);
}

// Piece k holds lines lines; the bases that are known now are set. Called
// with the lock held. A piece already counted (its base found, or its
// count waiting for the pieces before it) keeps its count: a piece is
// counted at most twice, by its searcher and by a helper, alike.
void Relay::record(std::uint64_t k, std::int64_t lines) {
  if (k < based_ || counts_[slot(k)] >= 0) return;
  counts_[slot(k)] = lines;
  std::uint64_t before = based_;
  for (; based_ < next_ && counts_[slot(based_)] >= 0; ++based_) {
    bases_[slot(based_)] = nextbase_;
    nextbase_ += std::exchange(counts_[slot(based_)], -1);
    helped_[slot(based_)] = 0;
  }
  if (based_ != before) ordered();
}

bool Relay::based(Piece& p, const Counter& count) {
  Lock lock(mutex_);
  for (;;) {
    if (p.k >= stop_) return false;
    if (based_ > p.k) break;
    std::uint64_t j = based_;
    while (j < p.k && (counts_[slot(j)] >= 0 || helped_[slot(j)])) ++j;
    if (count && j < p.k) {
      helped_[slot(j)] = 1;
      lock.unlock();
      std::int64_t lines = count(j);
      lock.lock();
      if (lines >= 0) record(j, lines);
      continue;
    }
    ++waiting_;
    ordered_.wait(lock);
    --waiting_;
  }
  p.base = bases_[slot(p.k)];
  return true;
}

bool Relay::put(Piece& p, std::int64_t n, const unsigned char* first, const unsigned char* last) {
  if (!p.writing) {
    auto length = static_cast<std::size_t>(last - first);
    if (p.held + toollib::DECIMAL_ROOM + 1 + length <= held_) {
      char number[toollib::DECIMAL_ROOM + 1];
      std::size_t width = toollib::decimal(n, NUMBER_WIDTH, number);
      number[width++] = ':';
      keep(p, number, width);
      keep(p, first, length);
      return true;
    }
    Lock lock(mutex_);
    ++waiting_;
    ordered_.wait(lock,
                  [&] { return (turn_ == p.k && !writing_) || p.k >= stop_ || superseded(p.k); });
    --waiting_;
    if (p.k >= stop_ || superseded(p.k)) return false;
    writing_ = p.writing = true;
    lock.unlock();
    if (!writeheld(p)) return false;
  }
  return write([&] { putmatch(n, first, last); });
}

void Relay::finish(std::unique_ptr<Piece> p) {
  Lock lock(mutex_);
  if (p->k >= stop_ || superseded(p->k)) {
    if (p->writing) {
      writing_ = false;
      ordered();
    }
    recycle(std::move(p));
    return;
  }
  if (p->writing) {
    written(p->lines, p->after);
    recycle(std::move(p));
  } else {
    Done& d = ring_[slot(p->k)];
    d.done = true;
    d.lines = p->lines;
    d.after = p->after;
    // A piece without matches to write is spare at once: only its place
    // in the order waits for the pieces before it. One with matches gives
    // back the blocks they do not fill.
    if (p->held == 0) {
      recycle(std::move(p));
    } else {
      giveback(*p, (p->held + blocksize_ - 1) / blocksize_);
      spared();
      d.piece = std::move(p);
    }
    if (writing_) return;  // the writer will come to it
    writing_ = true;
  }
  drain(lock);
}

// Writes the pieces searched before their turn that are next in order.
void Relay::drain(Lock& lock) {
  while (turn_ < stop_ && ring_[slot(turn_)].done) {
    Done& d = ring_[slot(turn_)];
    d.done = false;
    if (std::unique_ptr<Piece> p = std::move(d.piece)) {
      lock.unlock();
      bool whole = writeheld(*p);
      lock.lock();
      recycle(std::move(p));
      if (!whole) break;
    }
    written(d.lines, d.after);
  }
  writing_ = false;
  ordered();
}

// The piece at the turn is written: the turn moves on, and with it the
// window of pieces that may be started.
void Relay::written(std::int64_t lines, std::uint64_t after) {
  lines_ += lines;
  after_ = std::max(after_, after);
  ++turn_;
  spared();
}

// Piece p's blocks after the first keep go back to the pool; called with the
// lock held.
void Relay::giveback(Piece& p, std::size_t keep) {
  if (p.blocks.size() <= keep) return;
  free_.insert(free_.end(), p.blocks.begin() + static_cast<std::ptrdiff_t>(keep), p.blocks.end());
  p.blocks.resize(keep);
}

// A piece may be started now: its number is within the window, and a spare
// piece and the blocks of its room are there. Called with the lock held.
bool Relay::startable() const {
  return !spare_.empty() && free_.size() >= perpiece_ && next_ - turn_ < ring_.size();
}

// Wakes a thread that waits to start a piece, when one may start: a thread
// woken for less would only wait again. Called with the lock held.
void Relay::spared() {
  if (starting_ > 0 && startable()) spared_.notify_one();
}

void Relay::recycle(std::unique_ptr<Piece> p) {
  giveback(*p, 0);
  p->held = 0;
  p->input.resize(0);
  p->lines = 0;
  p->base = 0;
  p->after = 0;
  p->writing = false;
  spare_.push_back(std::move(p));
  spared();
}

// Wakes the threads that wait for a base or a turn; called with the lock held.
void Relay::ordered() {
  if (waiting_ > 0) ordered_.notify_all();
}

// No piece from the k-th on is wanted; called with the lock held.
void Relay::stop(std::uint64_t k) {
  if (k >= stop_) return;
  stop_ = k;
  spared_.notify_all();
  handed_.notify_all();
  ordered_.notify_all();
}

void Relay::last(std::uint64_t k) {
  Lock lock(mutex_);
  stop(k + 1);
}

void Relay::fail(std::unique_ptr<Piece> p, std::exception_ptr e) {
  Lock lock(mutex_);
  if (p && superseded(p->k)) {  // the thread that searched it again answers for it
    recycle(std::move(p));
    return;
  }
  std::uint64_t k = p ? p->k : next_;
  if (k < failedat_) {
    failure_ = e;
    failedat_ = k;
  }
  stop(k);
  if (p) {
    if (p->writing) {
      writing_ = false;
      ordered();
    }
    recycle(std::move(p));
  }
}

void Relay::hand(std::unique_ptr<Piece> p) {
  Lock lock(mutex_);
  queue_[(head_ + count_++) % queue_.size()] = std::move(p);
  handed_.notify_one();
}

std::unique_ptr<Piece> Relay::take() {
  Lock lock(mutex_);
  for (;;) {
    handed_.wait(lock, [&] { return count_ != 0 || closed_; });
    if (count_ == 0) return nullptr;
    std::unique_ptr<Piece> p = std::move(queue_[head_]);
    head_ = (head_ + 1) % queue_.size();
    --count_;
    if (p->k < stop_) return p;
    recycle(std::move(p));
  }
}

void Relay::close() {
  Lock lock(mutex_);
  closed_ = true;
  handed_.notify_all();
}

void Relay::rethrow() const {
  if (broken_) std::rethrow_exception(broken_);
  if (failure_) std::rethrow_exception(failure_);
}

// Appends n bytes to the matches piece p keeps, across its blocks.
void Relay::keep(Piece& p, const void* bytes, std::size_t n) const {
  auto from = static_cast<const unsigned char*>(bytes);
  while (n != 0) {
    const std::size_t at = p.held % blocksize_;
    const std::size_t k = std::min(n, blocksize_ - at);
    std::memcpy(p.blocks[p.held / blocksize_] + at, from, k);
    p.held += k;
    from += k;
    n -= k;
  }
}

bool Relay::writeheld(Piece& p) {
  if (!write([&] {
        for (std::size_t at = 0; at < p.held; at += blocksize_)
          toollib::putrun({p.blocks[at / blocksize_], std::min(blocksize_, p.held - at)},
                          toollib::FD_STDOUT);
      }))
    return false;
  p.held = 0;
  return true;
}

}  // namespace findtool
