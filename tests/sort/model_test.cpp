// The order of lines with equal keys is where a sort goes wrong unnoticed, so
// sort is checked against the plain model of its algorithm (model.h) on
// seeded random inputs with many equal keys, across run boundaries and
// several levels of merges, and against two orders worked out by hand.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/blackbox.h"
#include "tests/sort/model.h"
#include "tests/sort/place.h"
#include "tests/support/run.h"

namespace sorttest {

using namespace testsupport;
namespace {

// Numbered lines "x1", "x2", ...: equal on the key 1 1, told apart by number.
std::vector<std::string> numbered(int n) {
  std::vector<std::string> lines;
  for (int k = 1; k <= n; ++k) {
    std::string line = "x";
    line += std::to_string(k);
    line += '\n';
    lines.push_back(line);
  }
  return lines;
}

std::string join(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
  std::string s;
  for (std::size_t k = from; k < to; ++k) s += lines[k];
  return s;
}

// Five runs of equal keys, merged at once: all of run 1, then runs 5, 4, 3
// and 2, each in its own order. With 1500 lines a sixth, empty run is made
// and merged with the first merge's result, which changes nothing.
TEST(SortTies, FiveRunsOfEqualKeysComeOutAsRunOneThenFiveDownToTwo) {
  for (int n : {1499, 1500}) {
    SCOPED_TRACE(n);
    std::vector<std::string> lines = numbered(n);
    std::string want = join(lines, 0, 300) + join(lines, 1200, lines.size()) +
                       join(lines, 900, 1200) + join(lines, 600, 900) + join(lines, 300, 600);
    EXPECT_EQ(testsupport::visible(sorted({"1", "1"}, join(lines, 0, lines.size())), 4000),
              testsupport::visible(want, 4000));
  }
}

// Two runs: run 1 (the first 300 lines, sorted) merged with run 2. On equal
// keys the heap keeps taking from run 1 while it lasts.
TEST(SortTies, TwoRunsOfEqualKeysComeOutInRunOrder) {
  std::vector<std::string> lines = numbered(450);
  EXPECT_EQ(sorted({"1", "1"}, join(lines, 0, lines.size())), join(lines, 0, lines.size()));
}

struct Shape {
  std::string name;
  std::vector<std::string> args;
  int startpos, endpos;
  int lines;
  std::string alphabet;  // characters of the lines; few of them, many ties
  int minlen, maxlen;
};

std::string generate(const Shape& s, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> len(s.minlen, s.maxlen);
  std::uniform_int_distribution<std::size_t> pick(0, s.alphabet.size() - 1);
  std::string text;
  for (int k = 0; k < s.lines; ++k) {
    int n = len(rng);
    for (int i = 0; i < n; ++i) text += s.alphabet[pick(rng)];
    text += '\n';
  }
  return text;
}

TEST(SortTies, MatchesThePlainModelOnRandomInputs) {
  using namespace std::string_literals;
  const Shape shapes[] = {
      {"one run, first character", {"1", "1"}, 1, 1, 250, "abc", 1, 4},
      {"exactly one full run", {"2", "2"}, 2, 2, 300, "ab", 0, 5},
      {"one line over a run", {"1", "2"}, 1, 2, 301, "ab", 1, 6},
      {"six runs, the last empty", {"1", "1"}, 1, 1, 1500, "abc", 1, 31},
      {"six runs", {"3", "4"}, 3, 4, 1650, "ab", 0, 8},
      {"runs cut by the text limit", {"1", "3"}, 1, 3, 400, "ab", 60, 98},
      {"merges of merges", {"2", "3"}, 2, 3, 7300, "abc", 1, 6},
      // 40 runs: eight groups of five, then ten merges in all, the last two
      // side by side.
      {"forty runs", {"2", "3"}, 2, 3, 12000, "abc", 0, 6},
      {"forty runs of long lines", {"1", "1"}, 1, 1, 2200, "ab", 100, 260},
      {"default key, few distinct lines", {}, 1, 100, 5000, "ab", 0, 3},
      {"key past short lines", {"4"}, 4, 100, 2600, "ab", 0, 6},
      {"long lines, key inside them", {"100", "101"}, 100, 101, 900, "ab", 95, 140},
      {"NUL, 255 and tab in the key", {"1", "2"}, 1, 2, 2000, "\0\xff\tA"s, 0, 4},
  };
  for (const Shape& s : shapes) {
    for (unsigned seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(s.name + ", seed " + std::to_string(seed));
      std::string input = generate(s, seed);
      std::string want = Model(s.startpos, s.endpos).sort(input);
      std::string got = sorted(s.args, input);
      ASSERT_EQ(got.size(), want.size());
      EXPECT_TRUE(got == want) << "first difference at byte "
                               << std::mismatch(got.begin(), got.end(), want.begin()).first -
                                      got.begin();
    }
  }
}

// On distinct lines of printable characters the order is the byte order, so
// the host's own sort in the C locale is an independent reference.
TEST(SortTies, DistinctLinesComeOutAsTheHostSortOrdersThem) {
  std::mt19937 rng(20261220);
  std::uniform_int_distribution<int> len(1, 98);
  std::uniform_int_distribution<int> ch(32, 126);
  std::string input;
  for (int k = 0; k < 20000; ++k) {
    int n = len(rng);
    for (int i = 0; i < n; ++i) input += static_cast<char>(ch(rng));
    input += '\n';
  }
  testsupport::TempDir dir;
  dir.write("in", input);
  testsupport::Result host = testsupport::run(
      "/bin/sh", {"-c", "LC_ALL=C sort -u in | LC_ALL=C sort -R --random-source=in > uniq"}, "",
      dir.path());
  ASSERT_EQ(host.status, 0) << host.err;
  testsupport::Result ref = testsupport::run(
      "/bin/sh", {"-c", "LC_ALL=C sort uniq"}, "", dir.path());
  ASSERT_EQ(ref.status, 0) << ref.err;
  EXPECT_TRUE(sorted({}, dir.read("uniq")) == ref.out);
}

}  // namespace
}  // namespace sorttest
