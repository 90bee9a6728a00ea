// onthreads: every share of the work runs once, the first on the calling
// thread, and what the lowest share threw comes back once all are done; the
// threads it starts keep the cleanup signals away, the calling thread not.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "library/host.h"

namespace {

// The real host, whose blocksignals the threads' start uses.
class Onthreads : public testing::Test {
 protected:
  void SetUp() override { toollib::usehost(host_); }
  char name_[5] = "prog";
  char* argv_[2] = {name_, nullptr};
  toollib::PosixHost host_{1, argv_};
};

// Whether the calling thread keeps SIGTERM, one of the cleanup signals, away.
bool blocked() {
  sigset_t now;
  pthread_sigmask(SIG_BLOCK, nullptr, &now);
  return sigismember(&now, SIGTERM) == 1;
}

TEST_F(Onthreads, RunsEveryShareOnceTheFirstOnTheCallingThread) {
  for (unsigned n : {0u, 1u, 2u, 9u}) {
    SCOPED_TRACE(n);
    std::vector<std::atomic<int>> runs(n);
    std::thread::id first;
    toollib::onthreads(n, 0, [&](unsigned k) {
      ++runs[k];
      if (k == 0) first = std::this_thread::get_id();
    });
    for (unsigned k = 0; k < n; ++k) EXPECT_EQ(runs[k], 1) << "share " << k;
    if (n > 0) {
      EXPECT_EQ(first, std::this_thread::get_id());
    }
  }
}

TEST_F(Onthreads, RethrowsWhatTheLowestShareThrewAfterAllAreDone) {
  std::atomic<int> done = 0;
  try {
    toollib::onthreads(5, 1 << 20, [&](unsigned k) {
      if (k == 3 || k == 1) throw std::runtime_error("share " + std::to_string(k));
      ++done;
    });
    ADD_FAILURE() << "nothing thrown";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "share 1");
  }
  EXPECT_EQ(done, 3);
}

TEST_F(Onthreads, OnlyTheCallingThreadTakesTheCleanupSignals) {
  std::vector<int> masked(4, -1);
  toollib::onthreads(4, 0, [&](unsigned k) { masked[k] = blocked(); });
  EXPECT_EQ(masked, (std::vector<int>{0, 1, 1, 1}));
  EXPECT_FALSE(blocked());
}

}  // namespace
