// The search on several threads held against the search on one: on random
// texts cut into pieces of a few bytes, so that every run meets a line
// across a stretch's or a block's edge, a match on the last byte, an empty
// line at an edge and a last line without its line end, the output must be
// the same bytes, whatever the number of threads, the room for matches and
// the pool it is lent from, the sizes the host reads in, and whether the
// file ends early for positional reads or holds more than its size says.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "library/cmdline.h"
#include "library/streams.h"
#include "tests/support/fakehost.h"
#include "tools/find/match.h"
#include "tools/find/pattern.h"
#include "tools/find/relay.h"
#include "tools/find/search.h"

namespace {

struct Reading {
  bool regular = true;
  unsigned threads = 4;
  findtool::Pieces pieces{.stretch = 3, .block = 3, .held = 16};
  std::size_t readsize = SIZE_MAX;
  std::size_t readatsleft = SIZE_MAX;
  long long misclaim = 0;  // bytes the size a regular file claims is off by, either way
  bool fullout = false;
  bool starved = false;  // every thread seems kept from a processor while it searches
};

struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
  std::size_t readats = 0;
  bool operator==(const Outcome& o) const {
    return status == o.status && out == o.out && err == o.err;
  }
};

// run_filter takes a plain function: what it searches for is set here.
toollib::String pattern;
Reading reading;

void body() {
  findtool::Searcher searcher(pattern);
  findtool::search(searcher, reading.threads, reading.pieces);
}

Outcome run(const std::string& pat, const std::string& text, const Reading& s) {
  testsupport::FakeHost h;
  h.program = "find";
  h.feed(text, s.regular);
  h.readsize = s.readsize;
  h.readatsleft = s.readatsleft;
  if (s.misclaim != 0)
    h.claimedsize = static_cast<std::size_t>(
        std::max(0LL, static_cast<long long>(text.size()) + s.misclaim));
  h.fullout = s.fullout;
  h.starved = s.starved;
  EXPECT_TRUE(findtool::buildpat(toollib::String(pat), pattern)) << pat;
  reading = s;
  Outcome o;
  o.status = toollib::run_filter(h, body);
  o.out = h.out;
  o.err = h.err;
  o.readats = h.readats;
  return o;
}

// The single-threaded search, the reference.
Outcome alone(const std::string& pat, const std::string& text) {
  return run(pat, text, {.regular = false, .threads = 1});
}

// Lines of a, b and NUL bytes, many of them empty or of one byte, some long,
// the last one with or without its line end.
std::string randomtext(std::mt19937& rng) {
  std::string text;
  int lines = std::uniform_int_distribution<>(0, 24)(rng);
  for (int k = 0; k < lines; ++k) {
    int length = std::uniform_int_distribution<>(0, 4)(rng);
    if (std::uniform_int_distribution<>(0, 9)(rng) == 0) length = 40;
    for (int j = 0; j < length; ++j) text += "aab\0b"[std::uniform_int_distribution<>(0, 4)(rng)];
    text += '\n';
  }
  if (!text.empty() && std::uniform_int_distribution<>(0, 1)(rng) == 0) text.pop_back();
  return text;
}

const std::vector<std::string> patterns = {"a", "ab", "bb", "b$", "%a", "%$", "a?*b", "[ab]a", "%?$"};

TEST(Search, OnSeveralThreadsWritesWhatOneWrites) {
  std::mt19937 rng(2027);
  struct Split {
    unsigned threads;
    std::size_t length;  // of a stretch and of a block
    std::size_t held;
    std::size_t window;  // pieces searched ahead (never fewer than the relay has)
    std::size_t pool;    // room for the matches of all pieces of a file (one piece's at least)
  };
  std::vector<Reading> setups;
  for (bool regular : {true, false})
    for (Split s : {Split{2, 1, 1, 1, 1}, Split{3, 2, 12, 4, 12}, Split{7, 5, 1024, 4096, 3000},
                    Split{3, 1, 1024, 3, 1 << 20}, Split{2, 5, 1, 4096, 8}})
      setups.push_back({.regular = regular,
                        .threads = s.threads,
                        .pieces = {.stretch = s.length,
                                   .block = s.length,
                                   .held = s.held,
                                   .pool = s.pool,
                                   .window = s.window}});
  for (int round = 0; round < 16; ++round) {
    std::string text = randomtext(rng);
    for (const std::string& pat : patterns) {
      Outcome want = alone(pat, text);
      for (const Reading& s : setups) {
        SCOPED_TRACE(testing::Message()
                     << "pattern " << pat << ", text of " << text.size() << " bytes, "
                     << (s.regular ? "regular, " : "pipe, ") << s.threads << " threads, pieces of "
                     << s.pieces.stretch << ", room " << s.pieces.held << ", pool "
                     << s.pieces.pool << ", window " << s.pieces.window);
        EXPECT_EQ(run(pat, text, s), want) << testing::PrintToString(text);
      }
    }
  }
}

// Pieces of hundreds of short lines, most of which match: each piece finds
// more matches than it keeps aside before it knows the lines before it, and
// more than its room holds (when that is small), so that it waits for its
// turn and writes the rest itself.
TEST(Search, PiecesWithManyMatchesAreNumberedAsOnOneThread) {
  std::mt19937 rng(7);
  std::string text;
  for (int k = 0; k < 3000; ++k) text += std::uniform_int_distribution<>(0, 3)(rng) ? "a\n" : "b\n";
  // A string alone and a pattern decided by the line's end are searched
  // alone through a pipe; a?* is not.
  for (const std::string& pat : {std::string("a"), std::string("%?$"), std::string("a?*")}) {
    Outcome want = alone(pat, text);
    for (bool regular : {true, false})
      for (unsigned threads : {2u, 5u})
        for (std::size_t held : {40u, 1u << 16}) {
          SCOPED_TRACE(testing::Message() << pat << (regular ? ", regular, " : ", pipe, ")
                                          << threads << " threads, room " << held);
          EXPECT_EQ(run(pat, text,
                        {.regular = regular,
                         .threads = threads,
                         .pieces = {.stretch = 700, .block = 700, .held = held}}),
                    want);
        }
  }
}

// Lines far longer than a stretch, and than what a stretch first reads past
// its end: the room they are read into grows, keeping what it holds.
TEST(Search, LinesLongerThanAStretchAreReadWhole) {
  std::mt19937 rng(3);
  std::string text;
  for (int k = 0; k < 12; ++k) {
    std::size_t n = std::uniform_int_distribution<std::size_t>(0, 3)(rng) == 0 ? 20000 : 3;
    for (std::size_t j = 0; j < n; ++j) text += "ab"[rng() % 2];
    text += k % 3 == 0 ? "aab\n" : "\n";
  }
  for (const std::string& pat : {std::string("aab"), std::string("b$")}) {
    Outcome want = alone(pat, text);
    for (std::size_t length : {7u, 5000u}) {
      SCOPED_TRACE(testing::Message() << pat << ", stretches of " << length);
      EXPECT_EQ(run(pat, text, {.pieces = {.stretch = length, .block = length, .held = 64}}), want);
    }
  }
}

// A file that seems to end early to the positional reads (as one cut
// meanwhile would), or whose size says more or less than it holds (as a file
// of a pseudo file system, or one that grows, does), read in small pieces:
// the rest is read on where the stretches stopped, every line found once
// and numbered as its place.
TEST(Search, AFileThatEndsEarlyOrMisstatesItsSizeIsSearchedToItsEnd) {
  std::mt19937 rng(21);
  for (int round = 0; round < 12; ++round) {
    std::string text = randomtext(rng);
    for (const std::string& pat : {std::string("a"), std::string("b$")}) {
      Outcome want = alone(pat, text);
      for (std::size_t left : {0u, 1u, 5u, 13u})
        for (long long misclaim : {0LL, -1LL, -30LL, 1LL, 300LL})
          for (std::size_t readsize : {1u, 4u}) {
            SCOPED_TRACE(testing::Message() << "text " << testing::PrintToString(text) << ", "
                                            << left << " reads left, size off by " << misclaim
                                            << ", reads of " << readsize);
            Reading s{.readsize = readsize, .readatsleft = left, .misclaim = misclaim};
            EXPECT_EQ(run(pat, text, s), want);
          }
    }
  }
}

// Threads kept from a processor while they search take no more pieces once
// they have searched one, half of them: what they leave is searched by the
// others, with the same output.
TEST(Search, ThreadsKeptFromAProcessorLeaveTheRestToTheOthers) {
  std::mt19937 rng(11);
  for (int round = 0; round < 8; ++round) {
    std::string text = randomtext(rng);
    for (const std::string& pat : {std::string("a"), std::string("a?*b")}) {
      Outcome want = alone(pat, text);
      for (unsigned threads : {2u, 5u}) {
        SCOPED_TRACE(testing::Message() << pat << ", " << threads << " threads, text "
                                        << testing::PrintToString(text));
        EXPECT_EQ(run(pat, text, {.threads = threads, .starved = true}), want);
      }
    }
  }
}

// One processor, or an input of less than two stretches, is searched
// without reading at offsets (nor threads); a larger one is.
TEST(Search, ASmallInputOrOneProcessorIsSearchedAlone) {
  const std::string text = "ab\nba\nbb\n";
  findtool::Pieces small{.stretch = 5, .block = 5, .held = 16};
  EXPECT_EQ(run("a", text, {.threads = 1, .pieces = small}).readats, 0u);
  EXPECT_EQ(run("a", text, {.pieces = {.stretch = text.size()}}).readats, 0u);
  Outcome split = run("a", text, {.pieces = small});
  EXPECT_GT(split.readats, 0u);
  EXPECT_EQ(split, alone("a", text));
}

// Output that cannot be written ends the search with the same message and
// status, whichever way it was searched.
TEST(Search, AFailedWriteEndsItAsOnOneThread) {
  const std::string text = "a\nb\na\n";
  Outcome want = run("a", text, {.regular = false, .threads = 1, .fullout = true});
  EXPECT_EQ(want.status, 1);
  EXPECT_EQ(want.err, "find: standard output: No space left on device\n");
  for (bool regular : {true, false})
    EXPECT_EQ(run("a", text, {.regular = regular, .pieces = {.stretch = 1, .block = 1, .held = 1},
                              .fullout = true}),
              want);
}

// A piece at the turn whose thread is held up is taken over by a thread that
// wants to start one and may not: that thread writes the piece's matches as
// it finds them, and the pieces after it that are searched; the piece's own
// thread, when it goes on, finds its piece superseded and writes nothing.
// Played out on one thread, in the order the threads would act.
void takeover() {
  using findtool::Piece;
  findtool::Relay relay(2, 2, 1, 2);  // a room of 1: every match waits for its turn
  auto put = [&](Piece& p, std::int64_t n, const std::string& line) {
    auto bytes = reinterpret_cast<const unsigned char*>(line.data());
    return relay.put(p, n, bytes, bytes + line.size());
  };
  std::unique_ptr<Piece> p0 = relay.start();
  std::unique_ptr<Piece> p1 = relay.start();
  p1->lines = 2;
  relay.counted(*p1);  // the lines of piece 0 are not known yet
  Piece own;
  int taken = 0;
  std::unique_ptr<Piece> p2 = relay.start({}, &own, [&](Piece& q) {
    ++taken;
    EXPECT_EQ(q.k, 0u);
    q.lines = 3;
    relay.counted(q);
    EXPECT_TRUE(relay.based(q));
    EXPECT_TRUE(put(q, q.base + 2, "taken\n"));
    // Piece 0's own thread goes on meanwhile: its count changes nothing,
    // its match is not wanted, and its piece is spare again.
    p0->lines = 3;
    relay.counted(*p0);
    EXPECT_TRUE(relay.based(*p0));
    EXPECT_FALSE(put(*p0, p0->base + 2, "dropped\n"));
    relay.finish(std::move(p0));
  });
  EXPECT_EQ(taken, 1);
  ASSERT_NE(p2, nullptr);
  EXPECT_EQ(p2->k, 2u);
  ASSERT_TRUE(relay.based(*p1));
  EXPECT_EQ(p1->base, 3);
  EXPECT_TRUE(put(*p1, p1->base + 1, "one\n"));
  relay.finish(std::move(p1));
  p2->lines = 1;
  relay.counted(*p2);
  relay.last(2);
  relay.finish(std::move(p2));
  EXPECT_EQ(relay.start(), nullptr);
  EXPECT_EQ(relay.lines(), 6);
}

TEST(Relay, APieceTakenOverIsWrittenOnceByTheThreadThatTookIt) {
  testsupport::FakeHost h;
  h.program = "find";
  EXPECT_EQ(toollib::run_filter(h, takeover), 0);
  EXPECT_EQ(h.out, "  2:taken\n  4:one\n");
}

}  // namespace
