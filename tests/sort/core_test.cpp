// sort's core without the program around it: the key prefix against the
// key comparison, the merge plan against the plain model's queue of runs, and the threaded phases on the fake host,
// where a run file that cannot be written, or memory that runs out on a
// worker, must end sort with the one failure and never hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "library/streams.h"
#include "tests/sort/model.h"
#include "tests/support/fakehost.h"
#include "tools/sort/plan.h"
#include "tools/sort/runfiles.h"
#include "tools/sort/schedule.h"
#include "tools/sort/sort.h"
#include "tools/sort/workers.h"

namespace {

using sorttool::Merge;
using sorttool::MergePlan;

// Where two prefixes differ, the keys are ordered as the prefixes are; and
// keys without a NUL byte that differ in their first eight bytes have
// different prefixes. Lines of 0 to 12 bytes around the eight-byte edge,
// of bytes that order at the ends of the range (NUL sorts after 0xFF), each
// second one a copy of the first with one byte changed or the line cut.
TEST(KeyPrefix, OrdersAsTheKeysWhereItDecides) {
  const std::string bytes("\0\x01a\xfe\xff", 5);
  std::mt19937 random(20261220);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (sorttool::Key key : {sorttool::Key{1, 100}, sorttool::Key{3, 9}}) {
    SCOPED_TRACE(testing::Message() << "key " << key.startpos << ".." << key.endpos);
    int decided = 0;
    for (int k = 0; k < 20000; ++k) {
      std::string p;
      for (std::size_t n = pick(13); p.size() < n;) p += bytes[pick(bytes.size())];
      std::string q = p;
      if (!q.empty() && pick(4) == 0)
        q.resize(pick(q.size()));
      else if (!q.empty())
        q[pick(q.size())] = bytes[pick(bytes.size())];
      std::uint64_t a = sorttool::keyprefix(key, p);
      std::uint64_t b = sorttool::keyprefix(key, q);
      int want = sorttool::keycmp(key, p, q);
      if (a != b) {
        ++decided;
        EXPECT_EQ(a < b ? -1 : 1, want) << testing::PrintToString(p) << " " << testing::PrintToString(q);
      }
      std::string_view kp = std::string_view(p).substr(std::min(p.size(), key.startpos - 1), 8);
      std::string_view kq = std::string_view(q).substr(std::min(q.size(), key.startpos - 1), 8);
      kp = kp.substr(0, key.endpos - key.startpos + 1);
      kq = kq.substr(0, key.endpos - key.startpos + 1);
      if (kp != kq && kp.find('\0') == kp.npos && kq.find('\0') == kq.npos) {
        EXPECT_NE(a, b) << testing::PrintToString(p) << " " << testing::PrintToString(q);
      }
    }
    EXPECT_GT(decided, 2000) << "the prefixes decide often";
  }
}

TEST(MergePlan, ListsTheMergesOfTheModelsQueue) {
  for (long runs = 1; runs <= 700; ++runs) {
    SCOPED_TRACE(testing::Message() << runs << " runs");
    std::vector<sorttest::Model::MergeStep> steps = sorttest::Model::mergesteps(runs);
    for (std::int64_t streams : {0, 1, 5}) {
      MergePlan plan(runs, 2);
      plan.stream(streams);
      ASSERT_EQ(plan.count(), static_cast<std::int64_t>(steps.size()));
      EXPECT_EQ(plan.lastrun(), steps.empty() ? 1 : steps.back().output);
      for (std::int64_t m = 1; m <= plan.count(); ++m) {
        const sorttest::Model::MergeStep& step = steps[static_cast<std::size_t>(m - 1)];
        Merge merge = plan.at(m);
        EXPECT_EQ(merge.number, m);
        EXPECT_EQ(merge.first, step.inputs.front());
        EXPECT_EQ(merge.last, step.inputs.back());
        EXPECT_EQ(merge.last - merge.first + 1, static_cast<std::int64_t>(step.inputs.size()));
        EXPECT_EQ(merge.out, step.output);
      }
    }
  }
}

// Groups are the merges that the run phase makes: those of five original
// runs, and, from a run on, every full subtree up to a height (five full
// inputs of one height, whose runs are then consecutive), the last merge
// aside; the run phase finds them from that run on, each the highest whose
// first run is where the one before ended, or a run alone, and they cover
// its runs. The final merge is the last; of the merges before it, the
// newest ones stream, as many as allowed, unless they are groups, and what
// takes a streamed output streams too or is the last; of the rest, those
// whose height in the tree (an original run's 0, a merge's one more than
// its highest input's) is not the last's less a multiple of the levels are
// carried, and so are never a file; the files each job reads are the
// inputs of its merge and of those it carries.
TEST(MergePlan, GivesEachMergeItsKind) {
  struct Units {
    int height;
    std::int64_t from;
  };
  for (long runs = 1; runs <= 700; ++runs) {
    SCOPED_TRACE(testing::Message() << runs << " runs");
    std::vector<sorttest::Model::MergeStep> steps = sorttest::Model::mergesteps(runs);
    std::size_t all = static_cast<std::size_t>(runs) + steps.size() + 1;
    std::vector<int> height(all, 0);
    std::vector<bool> full(all, true);
    std::vector<long> first(all), leaves(all, 1);
    for (std::size_t n = 1; n < all; ++n) first[n] = static_cast<long>(n);
    for (const auto& step : steps) {
      auto out = static_cast<std::size_t>(step.output);
      full[out] = step.inputs.size() == sorttool::MERGE_WIDTH;
      first[out] = first[static_cast<std::size_t>(step.inputs.front())];
      leaves[out] = 0;
      for (long n : step.inputs) {
        auto in = static_cast<std::size_t>(n);
        height[out] = std::max(height[out], height[in] + 1);
        full[out] = full[out] && full[in] && height[in] == height[static_cast<std::size_t>(step.inputs.front())];
        leaves[out] += leaves[in];
      }
    }
    int top = height[all - 1];
    for (Units units : {Units{1, 1}, Units{2, 1}, Units{3, 1}, Units{3, 16}, Units{2, 31}}) {
    for (int levels : {1, 2, 3}) {
      for (std::int64_t streamed : {0, 1, 2, 5, 8}) {
        SCOPED_TRACE(testing::Message() << streamed << " streams, " << levels << " levels, units of height "
                                        << units.height << " from run " << units.from);
        MergePlan plan(runs, levels);
        plan.units(units.height, units.from);
        plan.stream(streamed);
        std::int64_t groups = 0;
        std::int64_t newestgroup = 0;
        std::vector<std::int64_t> files(height.size(), 1);  // what a job that takes the run reads for it
        for (std::int64_t m = 1; m <= plan.count(); ++m) {
          const sorttest::Model::MergeStep& step = steps[static_cast<std::size_t>(m - 1)];
          auto out = static_cast<std::size_t>(step.output);
          int h = height[out];
          bool fives = step.inputs.back() <= runs && step.inputs.size() == sorttool::MERGE_WIDTH;
          bool group = fives || (full[out] && h <= units.height && first[out] >= units.from && m != plan.count());
          if (fives) ++groups;
          if (group) newestgroup = m;
        }
        for (std::int64_t m = 1; m <= plan.count(); ++m) {
          Merge merge = plan.at(m);
          const sorttest::Model::MergeStep& step = steps[static_cast<std::size_t>(m - 1)];
          auto out = static_cast<std::size_t>(step.output);
          int h = height[out];
          bool group = (step.inputs.back() <= runs && step.inputs.size() == sorttool::MERGE_WIDTH) ||
                       (full[out] && h <= units.height && first[out] >= units.from && m != plan.count());
          bool streams = m > newestgroup && m != plan.count() && plan.count() - m <= streamed;
          Merge::Kind want = group                  ? Merge::GROUP
                             : m == plan.count()    ? Merge::LAST
                             : streams              ? Merge::STREAMED
                             : (top - h) % levels != 0 ? Merge::CARRIED
                                                    : Merge::FILES;
          EXPECT_EQ(merge.kind, want) << "merge " << m;
          EXPECT_EQ(merge.height, h) << "merge " << m;
          EXPECT_EQ(plan.streamed(step.output), want == Merge::STREAMED) << "merge " << m;
          EXPECT_EQ(plan.carried(step.output), want == Merge::CARRIED) << "merge " << m;
          std::int64_t reads = 0;
          for (long n : step.inputs) {
            reads += files[static_cast<std::size_t>(n)];
            if (plan.streamed(n)) {
              EXPECT_TRUE(want == Merge::STREAMED || want == Merge::LAST) << "merge " << m;
            }
          }
          if (want != Merge::GROUP) {
            EXPECT_EQ(static_cast<std::int64_t>(plan.reads(m).size()), reads) << "merge " << m;
          }
          if (want == Merge::CARRIED) files[static_cast<std::size_t>(step.output)] = reads;
          EXPECT_EQ(plan.group(step.output), want == Merge::GROUP) << "merge " << m;
          if (want == Merge::GROUP) {
            EXPECT_EQ(plan.file(step.output), sorttool::runname(first[out])) << "merge " << m;
          }
        }
        EXPECT_EQ(plan.groups(), groups);
        // The run phase's units from the first whole group at or past from.
        for (std::int64_t k = (units.from - 1 + 4) / 5 * 5 + 1; k <= runs;) {
          std::int64_t made = plan.unit(k);
          EXPECT_EQ(first[static_cast<std::size_t>(made)], k) << "run " << k;
          EXPECT_TRUE(made == k || plan.group(made)) << "run " << k;
          EXPECT_FALSE(made + 1 <= plan.lastrun() && plan.taker(made) <= plan.count() &&
                       plan.group(plan.runs() + plan.taker(made)) &&
                       first[static_cast<std::size_t>(plan.runs() + plan.taker(made))] == k)
              << "run " << k << ": a higher unit begins there";
          k += leaves[static_cast<std::size_t>(made)];
        }
      }
    }
    }
  }
}

// The merge phase's choices for a number of workers and an open-file limit
// (none is SIZE_MAX): the threads, the budget of the jobs at the end and
// while the input is read (the groups' files left out), the levels a job
// merges, how many merges stream at the top of a tree of 1001 runs with
// lines of 40 bytes, and the height of the run phase's merges in memory
// (subtrees of 125 runs for up to two workers, of 25 for more). No limit plans as a high one; a limit too low for any
// merge into a file beside the run phase's gives no early budget, and one
// too low for three levels gives fewer.
TEST(MergePlan, ChoosesByWorkersAndOpenFileLimit) {
  struct Case {
    unsigned processors;
    std::size_t openlimit;
    unsigned workers;
    sorttool::Hold budget, early;
    int levels;
    std::int64_t streams;
    int units;
  };
  constexpr std::size_t KB = 1024;
  const Case cases[] = {
      {15, SIZE_MAX, 8, {1024, 16384 * KB}, {1024, 16384 * KB}, 3, 8, 2},
      {15, 4096, 8, {1024, 16384 * KB}, {1024, 16384 * KB}, 3, 8, 2},
      {4, 1024, 4, {640, 10240 * KB}, {640, 10240 * KB}, 3, 4, 2},
      {2, 1024, 2, {384, 6144 * KB}, {384, 6144 * KB}, 3, 2, 3},
      {1, 1024, 1, {256, 4096 * KB}, {256, 4096 * KB}, 3, 0, 3},
      {8, 46, 5, {30, 12288 * KB}, {25, 12288 * KB}, 2, 1, 2},
      {8, 25, 1, {9, 4096 * KB}, {8, 4096 * KB}, 1, 0, 3},
      {8, 5, 1, {6, 4096 * KB}, {0, 4096 * KB}, 1, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.processors << " processors, limit " << c.openlimit);
    unsigned workers = sorttool::workercount(c.processors, c.openlimit);
    EXPECT_EQ(workers, c.workers);
    sorttool::Hold budget = sorttool::mergebudget(workers, c.openlimit);
    EXPECT_EQ(budget, c.budget);
    EXPECT_EQ(sorttool::earlybudget(workers, c.openlimit), c.early);
    int levels = sorttool::levelsfor(budget);
    EXPECT_EQ(levels, c.levels);
    MergePlan plan(1001, levels);
    EXPECT_EQ(sorttool::streamsfor(plan, workers, sorttool::jobsallowed(2 * workers, 40), budget), c.streams);
    EXPECT_EQ(sorttool::unitheight(workers), c.units);
  }
  // No thread at all collects into two buffers; runs made large by long
  // lines make smaller subtrees, down to groups alone.
  EXPECT_EQ(sorttool::unitheight(0), 3);
  EXPECT_EQ(sorttool::unitheight(1, 40000), 2);
  EXPECT_EQ(sorttool::unitheight(1, 200000), 1);
}

// Jobs at once: as many as asked, fewer as the longest line grows, at least one.
TEST(MergePlan, AllowsFewerJobsWithLongLines) {
  struct Case {
    std::size_t normal, longest, want;
  };
  for (Case c : {Case{16, 40, 16}, Case{16, 100000, 16}, Case{16, 200000, 8}, Case{16, 1 << 20, 1},
                 Case{16, std::size_t{1} << 30, 1}, Case{0, 40, 1}}) {
    EXPECT_EQ(sorttool::jobsallowed(c.normal, c.longest), c.want) << c.normal << " " << c.longest;
  }
}

// Which job goes next, on a plan of 61 runs, one level a job: groups 1..12
// (runs 62..73), merge 13 of run 61 and groups 1..4 (it waits for the end
// of the input, which completes run 61), merge 14 of groups 5..9, and the
// last, 15, of groups 10..12 and merges 13 and 14. Ahead of the end only
// merge 14 may go, once its groups are done; after it, in order, each job
// whose runs are complete, within the budget and the jobs at once, or
// alone; the last goes past the budget.
TEST(Schedule, GivesTheFirstJobWhoseRunsAreCompleteWithinTheBudget) {
  const MergePlan plan(61, 1);
  ASSERT_EQ(plan.count(), 15);
  ASSERT_EQ(plan.groups(), 12);
  const sorttool::Hold five = sorttool::jobhold(5);
  const sorttool::Hold roomy{1000, std::size_t{1} << 30};
  struct Case {
    const char* what;
    std::vector<std::int64_t> groups, given, done;
    bool ended;
    sorttool::Allowance allowance;
    std::optional<std::int64_t> want;
  };
  const std::vector<std::int64_t> fivetonine{5, 6, 7, 8, 9};
  const Case cases[] = {
      {"nothing written yet", {}, {}, {}, false, {roomy, 4, true, 15}, std::nullopt},
      {"one group of merge 14 missing", {5, 6, 7, 8}, {}, {}, false, {roomy, 4, true, 15}, std::nullopt},
      {"merge 14's groups written", fivetonine, {}, {}, false, {roomy, 4, true, 15}, 14},
      {"the newest allowed is 13", fivetonine, {}, {}, false, {roomy, 4, true, 13}, std::nullopt},
      {"no room ahead of the end, and none alone", fivetonine, {}, {}, false, {{5, roomy.bytes}, 4, false, 15},
       std::nullopt},
      {"the last waits for the end", fivetonine, {14}, {14}, false, {roomy, 4, true, 15}, std::nullopt},
      {"at the end, merge 13 first", {}, {}, {}, true, {roomy, 4, true, 15}, 13},
      {"then 14", {}, {13}, {}, true, {roomy, 4, true, 15}, 14},
      {"14 past the jobs at once", {}, {13}, {}, true, {roomy, 1, true, 15}, std::nullopt},
      {"14 past the budget", {}, {13}, {}, true, {five, 4, true, 15}, std::nullopt},
      {"14 alone past the budget", {}, {13}, {13}, true, {{1, 1}, 4, true, 15}, 14},
      {"the last before its inputs", {}, {13, 14}, {13}, true, {roomy, 4, true, 15}, std::nullopt},
      {"the last past the budget", {}, {13, 14}, {13, 14}, true, {{1, 1}, 1, false, 15}, 15},
      {"nothing after the last", {}, {13, 14, 15}, {13, 14, 15}, true, {roomy, 4, true, 15}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sorttool::Progress progress(plan);
    for (std::int64_t g : c.groups) progress.groupdone(g);
    for (std::int64_t m : c.given) progress.given(m, five);
    for (std::int64_t m : c.done) progress.done(m);
    if (c.ended) progress.end();
    std::optional<sorttool::NextJob> next = sorttool::nextjob(plan, progress, c.allowance);
    EXPECT_EQ(next ? std::optional<std::int64_t>(next->m) : std::nullopt, c.want);
    if (next) {
      EXPECT_EQ(next->hold, five);
    }
  }
}

// n lines of 32 bytes in a scrambled order (n not a multiple of 7919), 300
// to a run, so that runs, groups and several levels of merges all hold data.
std::string scrambled(int n) {
  std::string s;
  for (int k = 0; k < n; ++k) {
    int v = static_cast<int>(static_cast<std::int64_t>(k) * 7919 % n);
    std::string number = std::to_string(v);
    s += "line " + std::string(6 - number.size(), '0') + number +
         std::string(20, static_cast<char>('a' + v % 26)) + "\n";
  }
  return s;
}

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// sort's body on the fake host, in a thread of its own; a run that has not
// ended within the time a hang would take ends the whole test program.
Outcome sortonfake(testsupport::FakeHost& h) {
  auto done = std::async(std::launch::async, [&h] {
    int status = toollib::run_filter(h, sorttool::sort);
    return Outcome{status, h.out, h.err};
  });
  if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "sort did not end";
    std::_Exit(1);
  }
  return done.get();
}

// 300,000 lines make 1001 runs (the last one empty): groups 1..200 make
// runs 1002..1201, and with four processors merges 246..249 stream into the
// last, 250. With every open file to be had, all merges between are carried
// in memory, three levels a job; with room for 30 files (46 descriptors)
// a job merges two levels: merges 201..240 (of height 2) are carried into
// the ones that take them, merges 241..245 write runs 1242..1246, and the
// newest streaming merge carries merge 240 and reads runs 1242..1245. The
// run file that cannot be written is a group's or a job's, the last ones
// read by the streaming merge 249 while the merges before it still write,
// into streams that are full or about to be, while the failure ends the
// merge phase.
constexpr std::size_t TWO_LEVELS_OF_FILES = 46;

TEST(SortCore, ARunFileThatCannotBeWrittenEndsSortWithoutAHang) {
  const std::string input = scrambled(300000);
  const std::string want = sorttest::Model(1, 100).sort(input);
  for (std::size_t maxopen : {std::size_t{1024}, TWO_LEVELS_OF_FILES}) {
    SCOPED_TRACE(testing::Message() << maxopen << " descriptors");
    testsupport::FakeHost clean;
    clean.input = input;
    clean.maxopen = maxopen;
    Outcome ok = sortonfake(clean);
    ASSERT_EQ(ok.status, 0) << ok.err;
    ASSERT_TRUE(ok.out == want) << "the plain run sorts as the model does";
  }

  for (int run : {1, 6, 1242, 1243, 1245}) {
    for (bool atclose : {false, true}) {
      SCOPED_TRACE(testing::Message() << "stemp" << run << (atclose ? ", at close" : ""));
      testsupport::FakeHost h;
      h.input = input;
      h.maxopen = TWO_LEVELS_OF_FILES;
      std::string name = "private/" + sorttool::runname(run);
      (atclose ? h.badclose : h.fullfiles).insert(name);
      Outcome r = sortonfake(h);
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(r.out.empty());
      EXPECT_EQ(r.err, "tool: " + name + (atclose ? ": Input/output error\n" : ": No space left on device\n"));
    }
  }
}

// Out of memory on a worker is a failure like any other: one line, status 1.
TEST(SortCore, MemoryRunningOutOnAWorkerIsOneLine) {
  const std::string input = scrambled(300000);
  for (int run : {1, 1242, 1245}) {
    SCOPED_TRACE(testing::Message() << "creating stemp" << run);
    testsupport::FakeHost h;
    h.input = input;
    h.maxopen = TWO_LEVELS_OF_FILES;
    h.nomemory.insert("private/" + sorttool::runname(run));
    Outcome r = sortonfake(h);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(r.err, "tool: Cannot allocate memory\n");
  }
}

// One processor or eight, the output is the same. With eight, the eight
// newest merges before the last stream: on 300,000 lines (1001 runs, last
// merge 250) merges 242..244 stream into merge 249, which streams itself.
// Positions 12 to 20 hold one letter nine times: 26 keys, each shared by
// thousands of lines, whose order the merge tree decides.
TEST(SortCore, TheNumberOfProcessorsDoesNotChangeTheOutput) {
  struct Case {
    int lines;
    int startpos, endpos;
  };
  for (Case c : {Case{9001, 3, 40}, Case{300000, 12, 20}}) {
    const std::string input = scrambled(c.lines);
    const std::string want = sorttest::Model(c.startpos, c.endpos).sort(input);
    for (unsigned cpus : {1u, 2u, 4u, 8u}) {
      SCOPED_TRACE(testing::Message() << c.lines << " lines, " << cpus << " processors");
      testsupport::FakeHost h;
      h.input = input;
      h.command = std::to_string(c.startpos) + " " + std::to_string(c.endpos);
      h.cpus = cpus;
      Outcome r = sortonfake(h);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(r.out == want);
    }
  }
}

}  // namespace

// A merge at the top of the tree that fails while it streams into the merge
// that takes its output fails that merge too, up to the last: standard
// output then holds a prefix of the sorted output, never the lines after a
// gap, and the message is the first failure's. On eight processors with
// every file to be had (1001 runs, three levels a job), each streaming merge
// in turn has a run file it reads fail halfway.
TEST(SortCore, AStreamThatFailsFailsItsReader) {
  const std::string input = scrambled(300000);
  const std::string want = sorttest::Model(1, 100).sort(input);
  unsigned workers = sorttool::workercount(8, 1024);
  sorttool::Hold budget = sorttool::mergebudget(workers, 1024);
  MergePlan plan(1001, sorttool::levelsfor(budget));
  plan.stream(sorttool::streamsfor(plan, workers, sorttool::jobsallowed(2 * workers, 33), budget));
  int tried = 0;
  for (std::int64_t m = plan.groups() + 1; m < plan.count(); ++m) {
    if (plan.at(m).kind != Merge::STREAMED) continue;
    std::vector<std::int64_t> reads = plan.reads(m);
    auto file = std::find_if(reads.begin(), reads.end(), [&](std::int64_t run) { return !plan.streamed(run); });
    if (file == reads.end()) continue;
    std::string name = "private/" + plan.file(*file);
    SCOPED_TRACE(testing::Message() << "merge " << m << " failing on " << name);
    ++tried;
    testsupport::FakeHost h;
    h.input = input;
    h.cpus = 8;
    h.badread.insert(name);
    Outcome r = sortonfake(h);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tool: " + name + ": Input/output error\n");
    EXPECT_TRUE(want.starts_with(r.out)) << r.out.size() << " bytes written";
  }
  EXPECT_GE(tried, 4);
}

// The count ahead cuts the input into runs as the run phase does: at the
// line limit and at the cell limit (a run that ends full is followed by an
// empty one at the end), a line longer than a run's text, lines short enough
// that the line limit comes first, a last line without its "\n", and from an
// offset into the file. Reads of 997 bytes put the block edges everywhere.
TEST(SortCore, CountsTheRunsTheRunPhaseMakes) {
  std::mt19937 random(20270103);
  auto lines = [&](int n, int longest) {
    std::string s;
    for (int k = 0; k < n; ++k) s += std::string(random() % static_cast<unsigned>(longest + 1), static_cast<char>('a' + k % 26)) + "\n";
    return s;
  };
  struct Case {
    const char* what;
    std::string text;
    std::size_t from;
  };
  const std::string mixed = lines(40000, 98);
  // n lines of 98 bytes and a "\n": 99 of them and their STRING_ENDs fill
  // the 9900 cells of a run.
  auto lines99 = [](int n) {
    std::string s;
    for (int k = 0; k < n; ++k) s += std::string(98, 'q') + "\n";
    return s;
  };
  const Case cases[] = {
      {"empty", "", 0},
      {"one line", "a\n", 0},
      {"exactly the line limit", lines(300, 0), 0},
      {"lines that fill a run's cells exactly", lines99(1000), 0},
      {"a last line that fills the run with the end it lacks", lines99(98) + std::string(97, 'q'), 0},
      {"twice the line limit", lines(600, 0), 0},
      {"short lines", lines(20000, 12), 0},
      {"lines of up to 98 bytes", mixed, 0},
      {"a last line without its end", mixed + "the last line", 0},
      {"lines longer than a run", lines(40, 25000) + lines(3000, 60), 0},
      {"from an offset", mixed, 123457},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::FakeHost h;
    h.files["in"] = c.text;
    h.readsize = 997;
    std::unique_ptr<toollib::HostFile> file = h.openread("in");
    std::vector<std::vector<std::string>> runs = sorttest::Model::cut(c.text.substr(c.from));
    std::size_t largest = 0;
    for (const auto& run : runs) {
      std::size_t bytes = 0;
      for (const std::string& line : run) bytes += line.size();
      largest = std::max(largest, bytes);
    }
    sorttool::RunCount count = sorttool::countruns(*file->regular(), c.from);
    EXPECT_EQ(count.runs, static_cast<std::int64_t>(runs.size()));
    EXPECT_EQ(count.largest, largest);
  }
}

// A regular standard input has its runs counted, and the merges of the
// tree start while it is still read: on one processor, with room for two
// levels a job, the run phase merges whole subtrees of 125 runs into a run
// file each where a pipe's merges only groups of five. The output
// is the one a pipe gives. When the count saw less than the run phase then
// read, or nothing, the sort goes on.
TEST(SortCore, ARegularInputStartsTheMergesWhileItIsRead) {
  const std::string input = scrambled(300000);
  const std::string want = sorttest::Model(1, 100).sort(input);
  auto closedat = [](const testsupport::FakeHost& h, auto pick) {
    auto at = std::find_if(h.closed.begin(), h.closed.end(), pick);
    return at - h.closed.begin();
  };
  auto runfile = [](const std::string& name) { return name.rfind("private/stemp", 0) == 0; };
  std::array<long, 2> files{};
  for (bool regular : {true, false}) {
    SCOPED_TRACE(regular ? "a regular file" : "a pipe");
    testsupport::FakeHost h;
    h.feed(input, regular);
    h.cpus = 1;
    h.maxopen = TWO_LEVELS_OF_FILES;
    Outcome r = sortonfake(h);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == want);
    auto lastrun = closedat(h, [](const std::string& name) { return name == "private/stemp1001"; });
    ASSERT_LT(lastrun, static_cast<long>(h.closed.size()));
    // Written while the input is read: each file of the first 1000 runs
    // (the last, 1001, is a run of its own).
    files[regular] = std::count_if(h.closed.begin(), h.closed.begin() + lastrun, runfile);
  }
  // Known early, the tree's subtrees of 125 runs are merged by the run
  // phase into a file each; through a pipe only its groups of five are.
  EXPECT_GE(files[false], 200);
  EXPECT_LT(files[true], 40);

  // A count that saw less than the run phase read still gives every line:
  // the runs past it are sorted on their own and merged at the top.
  for (std::size_t readats : {std::size_t{0}, std::size_t{20}}) {
    SCOPED_TRACE(testing::Message() << "the count cut after " << readats << " reads");
    testsupport::FakeHost h;
    h.feed(input, true);
    h.cpus = 1;
    h.maxopen = TWO_LEVELS_OF_FILES;
    h.readatsleft = readats;
    Outcome r = sortonfake(h);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == want);
  }
}

namespace {

// sort's body with the count ahead left to the test: it gives the count
// through the schedule while sort reads.
std::atomic<sorttool::Schedule*> current{nullptr};

void sortcountedbytest() {
  sorttool::Key key;
  toollib::host().useprivatedir();
  sorttool::Workers workers(sorttool::workercount(toollib::host().processors(), toollib::host().openlimit()),
                            std::size_t{3} << 20);
  sorttool::Failures failures;
  sorttool::Schedule schedule(key, workers, failures, std::size_t{3} << 20);
  current = &schedule;
  schedule.mergeall(sorttool::runphase(key, workers, failures, schedule, 0));
  current = nullptr;
}

// n distinct lines of 8 bytes, tagged, in a scrambled order: 300 to a run.
std::string tagged(char tag, int n) {
  std::string s;
  for (int k = 0; k < n; ++k) {
    std::string number = std::to_string(static_cast<std::int64_t>(k) * 7919 % n);
    s += tag + std::string(6 - number.size(), '0') + number + "\n";
  }
  return s;
}

}  // namespace

// A regular input that grows, is cut or is rewritten with another number of
// lines as the run phase begins each run of a plan of 61 runs, with the
// count of the original given before the first read or just after the
// change: sort ends with status 0, every line it read sorted (the lines are
// distinct, so the order is the model's whatever the tree), and no run file
// left. On one worker with room for one level a job every merge is a job
// into a run file: merge 14 (of groups 5 to 9) is given while the input is
// read, merges 13 and 15 (the last) wait for its end.
TEST(SortCore, AnInputChangedWhileReadIsSortedAsRead) {
  constexpr int RUN = 300;
  const std::string original = tagged('o', 60 * RUN + 17);
  const std::int64_t count = static_cast<std::int64_t>(sorttest::Model::cut(original).size());
  ASSERT_EQ(count, 61);
  struct Change {
    const char* what;
    std::string (*to)(const std::string& text, std::size_t at);
  };
  const Change changes[] = {
      {"grown", [](const std::string& text, std::size_t) { return text + tagged('g', 7 * RUN + 5); }},
      {"cut", [](const std::string& text, std::size_t at) { return text.substr(0, at); }},
      {"rewritten", [](const std::string& text, std::size_t at) {
         return text.substr(0, at) + tagged('r', static_cast<int>((text.size() - at) / 8 * 2 / 3));
       }},
  };
  for (const Change& change : changes) {
    for (bool late : {false, true}) {
      for (std::int64_t run = 1; run <= count; ++run) {
        SCOPED_TRACE(testing::Message() << change.what << " at run " << run << (late ? ", counted after" : ""));
        testsupport::FakeHost h;
        h.feed(original, true);
        h.cpus = 1;
        h.maxopen = 25;
        h.readsize = 997;
        const std::size_t at = static_cast<std::size_t>(run - 1) * RUN * 8;
        bool changed = false;
        bool counted = false;
        h.onread = [&](std::string& text, std::size_t pos) {
          if (!changed && pos >= at) {
            text = change.to(text, pos);
            changed = true;
          }
          if (!counted && (!late || changed)) {
            if (sorttool::Schedule* schedule = current) schedule->counted(count, static_cast<std::size_t>(RUN) * 8);
            counted = true;
          }
        };
        auto done = std::async(std::launch::async, [&h] { return toollib::run_filter(h, sortcountedbytest); });
        ASSERT_EQ(done.wait_for(std::chrono::seconds(600)), std::future_status::ready);
        EXPECT_EQ(done.get(), 0) << h.err;
        EXPECT_TRUE(h.out == sorttest::Model(1, 100).sort(h.served));
        for (const auto& [name, text] : h.files) EXPECT_EQ(name, "in");
      }
    }
  }
}
