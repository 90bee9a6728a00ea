// The Searcher against the backtracking matcher: on many seeded random
// patterns and texts both must find the same lines, one line at a time and
// over a text of many lines; and on the texts that are too long for the
// backtracking, the Searcher must still answer, in linear time.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tools/find/match.h"
#include "tests/find/lineof.h"
#include "tools/find/pattern.h"

namespace {

using namespace std::string_literals;
using toollib::Line;
using toollib::String;

using findtest::lineof;

const unsigned char* bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Offsets of the lines of text that the Searcher finds, one search after another.
std::vector<std::size_t> found(findtool::Searcher& s, const std::string& text) {
  std::vector<std::size_t> out;
  const unsigned char* first = bytes(text);
  const unsigned char* last = first + text.size();
  for (const unsigned char* p = first; (p = s.findline(p, last)) != last;) {
    out.push_back(static_cast<std::size_t>(p - first));
    p = std::find(p, last, '\n') + 1;
  }
  return out;
}

std::string draw(std::mt19937& rng, const std::string& alphabet, std::size_t maxlen) {
  std::string s(std::uniform_int_distribution<std::size_t>(0, maxlen)(rng), ' ');
  for (char& c : s)
    c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
  return s;
}

// Random patterns over the special characters and a few letters, and texts
// of lines over those letters and some awkward bytes (NUL, 255, tab, the
// specials); every linelong-th line is up to longlen bytes long.
struct Draws {
  std::string patchars, linechars;
  std::size_t patlen;
  int lines;
  std::size_t linelen, longlen;
  int linelong;
};

// Holds the Searcher against the backtracking on the pattern and text of
// each seed; counts the patterns that compile and those that match a line.
void agree(const Draws& d, unsigned seeds, int& compiled, int& matched) {
  compiled = matched = 0;
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    std::mt19937 rng(seed);
    String pat;
    std::string text = draw(rng, d.patchars, d.patlen);
    if (!findtool::buildpat(String(text), pat)) continue;
    ++compiled;
    findtool::Searcher searcher(pat);
    std::string all;
    std::vector<std::size_t> want;
    for (int k = 0; k < d.lines; ++k) {
      std::string line = draw(rng, d.linechars, k % d.linelong == 0 ? d.longlen : d.linelen) + "\n";
      if (findtool::matchline(lineof(line), pat)) want.push_back(all.size());
      all += line;
    }
    matched += !want.empty();
    ASSERT_EQ(found(searcher, all), want) << "pattern \"" << text << "\", seed " << seed;
  }
}

TEST(Differential, SearcherFindsWhatBacktrackingFinds) {
  int compiled = 0, matched = 0;
  agree({"ab?*%$[]^-@nt", "aabbn-*$%@\t\xff"s + '\0', 9, 6, 10, 10, 1}, 40000, compiled, matched);
  // The draw must give both outcomes often, or it would show little.
  EXPECT_GT(compiled, 20000);
  EXPECT_GT(matched, compiled / 4);
  EXPECT_LT(matched, compiled - compiled / 4);
}

// The same over texts of many longer lines, hundreds of bytes in all: the
// literal search tests such a text many positions at a time and the
// automaton passes long runs of one state, paths that a short text never
// reaches.
TEST(Differential, SearcherFindsWhatBacktrackingFindsInLongTexts) {
  int compiled = 0, matched = 0;
  agree({"ab?*%$[]^-@n", "aaabbbn-*$%@\t\xff"s + '\0', 8, 30, 25, 120, 5}, 6000, compiled, matched);
  EXPECT_GT(compiled, 3000);
  EXPECT_GT(matched, compiled / 4);
}

// 'a' exactly eleven characters before the line end: over a long line of a
// and b the automaton meets more sets of states than its cache holds, and
// must still agree with the backtracking (which is quick on this pattern).
TEST(Differential, AgreesWhenTheCacheOverflows) {
  String pat;
  ASSERT_TRUE(findtool::buildpat(String("a??????????@n"), pat));
  findtool::Searcher searcher(pat);
  std::mt19937 rng(7);
  std::string all;
  std::vector<std::size_t> want;
  for (int k = 0; k < 40; ++k) {
    std::string line = draw(rng, "ab", 20000) + "\n";
    if (findtool::matchline(lineof(line), pat)) want.push_back(all.size());
    all += line;
  }
  EXPECT_FALSE(want.empty());
  EXPECT_EQ(found(searcher, all), want);
}

// Patterns on which the backtracking takes practically forever; the answer
// is known from the pattern.
TEST(Differential, RepeatsOnLongLinesAreDecided) {
  struct Long {
    std::string pattern, line;
    bool want;
  };
  std::string as = std::string(200000, 'a');
  for (const Long& c :
       std::vector<Long>{{"a*a*a*a*a*a*a*a*a*a*c", std::string(5000, 'a') + "\n", false},
                         {"a*a*a*a*a*a*a*a*a*a*c", std::string(5000, 'a') + "c\n", true},
                         {"a*c", as + "\n", false},
                         {"a*c", as + "c\n", true},
                         {"%a*$", as + "\n", true},
                         {"%a*$", as + "b\n", false},
                         {"?*?*?*b", as + "\n", false}}) {
    SCOPED_TRACE(c.pattern);
    String pat;
    ASSERT_TRUE(findtool::buildpat(String(c.pattern), pat));
    findtool::Searcher searcher(pat);
    EXPECT_EQ(found(searcher, c.line).size() == 1, c.want);
  }
}

}  // namespace
