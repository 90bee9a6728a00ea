#include <exception>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "library/host.h"

namespace toollib {

// The room for the threads is taken first, so that nothing but a refused
// thread can stop the loop while others run; the work of a refused thread,
// and of those after it, is left to the calling thread.
void onthreads(unsigned n, const std::function<void(unsigned)>& work) {
  std::vector<std::exception_ptr> failures(n);
  auto run = [&](unsigned k) {
    try {
      work(k);
    } catch (...) {
      failures[k] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  try {
    threads.reserve(n > 0 ? n - 1 : 0);
    for (unsigned k = 1; k < n; ++k) threads.emplace_back([&run, k] { run(k); });
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  if (n > 0) run(0);
  for (auto k = static_cast<unsigned>(threads.size()) + 1; k < n; ++k) run(k);
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& e : failures)
    if (e) std::rethrow_exception(e);
}

}  // namespace toollib
