#include "tools/sort/workers.h"

#include <memory>
#include <new>
#include <system_error>

#include "library/host.h"

namespace sorttool {

Workers::Workers(unsigned count, std::size_t room) {
  // The workers are made with the cleanup signals kept away, which they keep
  // for life: a signal burst is taken by the main thread alone, even one
  // that comes while a worker is still starting.
  toollib::host().blocksignals(true);
  // Each thread's room, the giver's first, is taken before the thread
  // starts and held while the next ones start, so that a thread is started
  // only when its stack fits with the room of every thread; it is all given
  // back before any work begins. A thread the system refuses (no memory for
  // its stack, a process limit) is one fewer to work on too.
  std::vector<std::unique_ptr<char[]>> held;
  try {
    threads_.reserve(count);
    held.reserve(count + 1);
    held.push_back(std::unique_ptr<char[]>(new char[room]));
    for (unsigned k = 0; k < count; ++k) {
      held.push_back(std::unique_ptr<char[]>(new char[room]));
      threads_.emplace_back([this] { work(); });
    }
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  toollib::host().blocksignals(false);
}

Workers::~Workers() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    ending_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void Workers::submit(std::function<void()> job) {
  if (threads_.empty()) {
    job();
    return;
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void Workers::wait() {
  std::unique_lock<std::mutex> hold(lock_);
  progress_.wait(hold, [this] { return jobs_.empty() && busy_ == 0; });
}

void Workers::waituntil(const std::function<bool()>& done) {
  if (threads_.empty()) return;
  std::unique_lock<std::mutex> hold(lock_);
  progress_.wait(hold, done);
}

void Workers::work() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    wake_.wait(hold, [this] { return ending_ || !jobs_.empty(); });
    if (jobs_.empty()) return;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    ++busy_;
    hold.unlock();
    job();
    hold.lock();
    --busy_;
    progress_.notify_all();
  }
}

}  // namespace sorttool
