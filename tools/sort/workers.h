// A small pool of threads that runs jobs in the order they were given.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sorttool {

class Workers {
 public:
  explicit Workers(unsigned count);
  // Finishes the jobs given, then ends the threads.
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  unsigned size() const { return static_cast<unsigned>(threads_.size()); }
  void submit(std::function<void()> job);
  // Waits until every job given so far is done.
  void wait();

  // Waits until done() holds; it is tested again each time a job ends, so
  // it may test only what jobs change before they end.
  void waituntil(const std::function<bool()>& done);

 private:
  void work();

  std::mutex lock_;
  std::condition_variable wake_;      // a job is queued, or the pool ends
  std::condition_variable progress_;  // a job ended
  std::deque<std::function<void()>> jobs_;
  unsigned busy_ = 0;
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace sorttool
