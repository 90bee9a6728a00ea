// onthreads, and with it the rule every thread of the tools starts by.
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "library/host.h"

namespace toollib {

// How a thread is started, for every tool:
//
// - Its signal mask keeps the cleanup signals away. A thread starts with its
//   creator's mask, so the calling thread blocks them while it starts the
//   threads and lets them in again once all are made: they are taken, and the
//   cleanup done, by the calling thread alone, even when one comes while a
//   thread is still starting.
// - Its room is taken before it starts. What a thread needs of its own is
//   made by the caller beforehand; room bytes more, for what it may still
//   allocate while it works, are held for the calling thread and then for
//   each thread before it is started, and all given back once every thread
//   is made. A thread therefore starts only where its stack fits beside the
//   room of every thread, so that a larger limit on memory never makes a run
//   fail that a smaller one lets work: a thread the system refuses (for want
//   of memory or of threads) is one thread fewer, its work done by the
//   calling thread after its own. The threads wait until the room is given
//   back before they begin.
// - It allocates from the heap the program started with (shareheap), never
//   from one of its own whose first allocation would reserve tens of
//   megabytes of address space; the threads allocate little once started.
void onthreads(unsigned n, std::size_t room, const std::function<void(unsigned)>& work) {
  std::vector<std::exception_ptr> failures(n);
  auto run = [&](unsigned k) {
    try {
      work(k);
    } catch (...) {
      failures[k] = std::current_exception();
    }
  };
  std::atomic<bool> go = false;
  std::vector<std::thread> threads;
  if (n > 1) {
    host().shareheap();
    host().blocksignals(true);
    try {
      std::vector<std::unique_ptr<char[]>> held;
      threads.reserve(n - 1);
      held.reserve(n);
      held.push_back(std::unique_ptr<char[]>(new char[room]));
      for (unsigned k = 1; k < n; ++k) {
        held.push_back(std::unique_ptr<char[]>(new char[room]));
        threads.emplace_back([&run, &go, k] {
          go.wait(false);
          run(k);
        });
      }
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    host().blocksignals(false);
    go = true;
    go.notify_all();
  }
  if (n > 0) run(0);
  for (auto k = static_cast<unsigned>(threads.size()) + 1; k < n; ++k) run(k);
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& e : failures)
    if (e) std::rethrow_exception(e);
}

}  // namespace toollib
