// onthreads: every share of the work runs once, the first on the calling
// thread, and what the lowest share threw comes back once all are done.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "library/host.h"

namespace {

TEST(Onthreads, RunsEveryShareOnceTheFirstOnTheCallingThread) {
  for (unsigned n : {0u, 1u, 2u, 9u}) {
    SCOPED_TRACE(n);
    std::vector<std::atomic<int>> runs(n);
    std::thread::id first;
    toollib::onthreads(n, [&](unsigned k) {
      ++runs[k];
      if (k == 0) first = std::this_thread::get_id();
    });
    for (unsigned k = 0; k < n; ++k) EXPECT_EQ(runs[k], 1) << "share " << k;
    if (n > 0) {
      EXPECT_EQ(first, std::this_thread::get_id());
    }
  }
}

TEST(Onthreads, RethrowsWhatTheLowestShareThrewAfterAllAreDone) {
  std::atomic<int> done = 0;
  try {
    toollib::onthreads(5, [&](unsigned k) {
      if (k == 3 || k == 1) throw std::runtime_error("share " + std::to_string(k));
      ++done;
    });
    ADD_FAILURE() << "nothing thrown";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "share 1");
  }
  EXPECT_EQ(done, 3);
}

}  // namespace
