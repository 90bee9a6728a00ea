// Input that is already in order, or nearly, in reverse, or of few distinct
// keys: sort takes shortcuts there, and each must leave the order of equal
// keys the plain model's (model.h). The lines that share a key differ
// beyond it, so an order of equal keys that is not the model's shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/sort/model.h"
#include "tests/sort/place.h"
#include "tests/support/run.h"

namespace sorttest {
namespace {

using Lines = std::vector<std::string>;

// n lines of 1 to maxlen characters from alphabet.
Lines randomlines(int n, const std::string& alphabet, int maxlen, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> len(1, maxlen);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  Lines lines;
  for (int k = 0; k < n; ++k) {
    std::string line;
    for (int i = len(rng); i > 0; --i) line += alphabet[pick(rng)];
    lines.push_back(line + "\n");
  }
  return lines;
}

// n lines numbered from first in steps of step, five digits, then a tail.
Lines numbered(int n, int first, int step, unsigned seed) {
  Lines lines = randomlines(n, "xyz", 6, seed);
  for (int k = 0; k < n; ++k) {
    char number[16];
    std::snprintf(number, sizeof number, "%05d", first + k * step);
    lines[static_cast<std::size_t>(k)].insert(0, number);
  }
  return lines;
}

// The lines in the order of the model's key, equal keys in input order.
Lines rising(Lines lines, const Model& model) {
  std::stable_sort(lines.begin(), lines.end(),
                   [&](const std::string& a, const std::string& b) { return model.keycmp(a, b) < 0; });
  return lines;
}

Lines reversed(Lines lines) {
  std::reverse(lines.begin(), lines.end());
  return lines;
}

// Each chunk of size lines in order on its own: runs in order that overlap.
Lines sawtooth(Lines lines, std::size_t size, const Model& model) {
  Lines out;
  for (std::size_t at = 0; at < lines.size(); at += size) {
    Lines chunk(lines.begin() + static_cast<long>(at),
                lines.begin() + static_cast<long>(std::min(at + size, lines.size())));
    for (const std::string& line : rising(chunk, model)) out.push_back(line);
  }
  return out;
}

std::string join(const Lines& lines) {
  std::string s;
  for (const std::string& line : lines) s += line;
  return s;
}

struct Case {
  std::string name;
  int startpos, endpos;
  std::function<Lines(const Model&)> lines;
};

TEST(SortOrdered, MatchesThePlainModel) {
  const std::string prefix(44, 'p');
  const Case cases[] = {
      // Equal keys with differing tails, in order: ranges the quicksort
      // leaves alone, and runs whose ends touch.
      {"in order, equal keys", 1, 2, [](const Model& m) { return rising(randomlines(7400, "abc", 6, 1), m); }},
      {"reverse order, equal keys", 1, 2,
       [](const Model& m) { return reversed(rising(randomlines(7400, "abc", 6, 2), m)); }},
      {"in order, distinct keys", 1, 5, [](const Model&) { return numbered(12000, 1, 3, 3); }},
      {"reverse order, distinct keys", 1, 5, [](const Model&) { return reversed(numbered(12000, 1, 3, 4)); }},
      {"all keys equal", 1, 1, [](const Model&) { return randomlines(7400, "abc", 6, 5); }},
      {"five keys at random", 1, 1, [](const Model&) { return randomlines(7400, "abcde", 5, 6); }},
      // One key repeated across each run boundary, and keys that only just
      // rise: runs whose first and last keys are equal.
      {"a key for every 450 lines", 1, 5,
       [](const Model&) {
         Lines lines = numbered(9000, 0, 1, 7);
         for (std::size_t k = 0; k < lines.size(); ++k) lines[k].replace(0, 5, std::to_string(10000 + k / 450));
         return lines;
       }},
      {"in order but the last line", 1, 5,
       [](const Model&) {
         Lines lines = numbered(3000, 2, 1, 8);
         lines.push_back("00001\n");
         return lines;
       }},
      {"in order but the first line", 1, 5,
       [](const Model&) {
         Lines lines = numbered(3000, 1, 1, 9);
         lines.insert(lines.begin(), "99999\n");
         return lines;
       }},
      {"in order, then in reverse", 1, 2,
       [](const Model& m) {
         Lines up = rising(randomlines(3700, "abc", 6, 10), m);
         Lines down = reversed(rising(randomlines(3700, "abc", 6, 11), m));
         up.insert(up.end(), down.begin(), down.end());
         return up;
       }},
      {"runs in order that overlap", 1, 3,
       [](const Model& m) { return sawtooth(randomlines(7400, "abcd", 6, 12), 300, m); }},
      {"merges in order that overlap", 1, 3,
       [](const Model& m) { return sawtooth(randomlines(9000, "abcd", 6, 13), 1500, m); }},
      {"a shared 44-character prefix", 1, 100,
       [&](const Model&) {
         Lines lines = randomlines(7400, "ab", 8, 14);
         for (std::string& line : lines) line.insert(0, prefix);
         return lines;
       }},
      {"a shared 44-character prefix, in order", 40, 50,
       [&](const Model& m) {
         Lines lines = randomlines(7400, "ab", 12, 15);
         for (std::string& line : lines) line.insert(0, prefix);
         return rising(lines, m);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model model(c.startpos, c.endpos);
    std::string input = join(c.lines(model));
    std::string want = model.sort(input);
    std::string got = sorted({std::to_string(c.startpos), std::to_string(c.endpos)}, input);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want) << "first difference at byte "
                             << std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin();
  }
}

}  // namespace
}  // namespace sorttest
