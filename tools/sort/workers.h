// A small pool of threads that runs jobs in the order they were given. It
// has the threads it could start, perhaps none: then each job is done by
// the thread that gives it, before submit returns. A thread is started only
// while the memory its work needs can be had as well, so that a limit on
// memory costs threads, never the work: more memory never means failure
// where less worked.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sorttool {

class Workers {
 public:
  // Starts up to count threads, as many as the system allows with room
  // bytes for the work of each and of the thread that gives the jobs.
  Workers(unsigned count, std::size_t room);
  // Finishes the jobs given, then ends the threads.
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  unsigned size() const { return static_cast<unsigned>(threads_.size()); }
  // A job must not throw.
  void submit(std::function<void()> job);
  // Waits until every job given so far is done.
  void wait();

  // Waits until done() holds; it is tested again each time a job ends, so
  // it may test only what jobs change before they end. Without threads
  // every job is done already, so it returns at once.
  void waituntil(const std::function<bool()>& done);

 private:
  // What every worker thread runs, from its start to its end.
  void work();

  std::mutex lock_;
  std::condition_variable wake_;      // a job is queued, or the pool ends
  std::condition_variable progress_;  // a job ended
  std::deque<std::function<void()>> jobs_;
  unsigned busy_ = 0;
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

// Waits for the workers when it goes, before what their jobs use goes too.
struct Drain {
  Workers& workers;
  ~Drain() { workers.wait(); }
};

}  // namespace sorttool
