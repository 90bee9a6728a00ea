// The matcher: which lines a pattern matches, decided by the backtracking
// routines and by the Searcher alike, where matchfrom's match ends, and the
// guards on the pattern code.
#include "tools/find/match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "library/cmdline.h"
#include "library/streams.h"
#include "tests/find/lineof.h"
#include "tests/support/fakehost.h"
#include "tools/find/pattern.h"

namespace {

using namespace std::string_literals;
using toollib::Line;
using toollib::String;

String compile(const std::string& text) {
  String pat;
  EXPECT_TRUE(findtool::buildpat(String(text), pat)) << text;
  return pat;
}

using findtest::lineof;

bool searcherfinds(const String& pat, const std::string& line) {
  findtool::Searcher s(pat);
  auto first = reinterpret_cast<const unsigned char*>(line.data());
  return s.findline(first, first + line.size()) == first;
}

struct Case {
  std::string pattern;
  std::string line;  // as the library delivers it, with its LINE_END
  bool want;
};

std::vector<Case> cases() {
  return {
      {"x*", "abc\n", true},  // an empty match at position 1
      {"x*", "\n", true},
      {"%", "abc\n", true},
      {"$", "abc\n", true},
      {"$", "\n", true},
      {"a*b", "aaab\n", true},
      {"a*ab", "aaab\n", true},  // after giving one 'a' back
      {"a*c", "aaab\n", false},
      {"%a*$", "aaa\n", true},
      {"%a*$", "\n", true},
      {"%a*$", "aab\n", false},
      {"?", "\n", false},  // the line end is no character for '?'
      {"[^a]", "\n", false},
      {"[^a]", "a\n", false},
      {"[^a]", "ab\n", true},
      {"[@n]", "\n", true},
      {"x@n", "ax\n", true},
      {"x@n", "xa\n", false},
      {"@n", "\n", true},
      {"a@nb", "a\n", false},  // nothing follows the line end
      {"x@n$", "x\n", false},  // no anchor matches after the line end
      {"@n*$", "\n", true},    // the repeat gives its line end back
      {"b", "abc\n", true},
      {"%b", "abc\n", false},
      {"a%", "a%\n", true},
      {"a%", "a\n", false},
      {"%$", "\n", true},
      {"%$", "a\n", false},
      {"$*", "abc\n", true},
      {"a$b", "a$b\n", true},
      {"[]", "abc\n", false},
      {"[]*", "abc\n", true},
      {"[^]", "a\n", true},
      {"[^]", "\n", false},
      {"**", "x\n", true},
      {"*a", "ba\n", false},
      {"*a", "b*a\n", true},
      {"[a-c-e]$", "xd\n", true},
      {"%?*$", "anything at all\n", true},
      {"a?*b", "a b\n", true},
      {"a?*b", "b a\n", false},
      // Bytes 0 and 255 are data; a carriage return is an ordinary character.
      {"?", "\0\n"s, true},
      {"[^a]", "\0\n"s, true},
      {"a?b", "a\0b\n"s, true},
      {"\xff", "x\xff\n", true},
      {"[^\xff]", "\xff\n", false},
      {"a$", "a\r\n", false},
      {"a?$", "a\r\n", true},
  };
}

TEST(Matchline, BothMatchersDecideEachCaseAsExpected) {
  for (const Case& c : cases()) {
    String pat;
    if (!findtool::buildpat(String(c.pattern), pat)) continue;
    SCOPED_TRACE(c.pattern + " on \"" + c.line + "\"");
    EXPECT_EQ(findtool::matchline(lineof(c.line), pat), c.want) << "backtracking";
    EXPECT_EQ(searcherfinds(pat, c.line), c.want) << "Searcher";
  }
}

// The Searcher looks for a pattern's literal in the whole text first; a
// literal found across a line end must not make either line match.
TEST(Searcher, ALiteralAcrossLinesMatchesNeither) {
  const std::string text = "xa\nbx\nab\n";
  auto first = reinterpret_cast<const unsigned char*>(text.data());
  auto last = first + text.size();
  struct Find {
    std::string pattern;
    std::size_t want;  // offset of the first line found; text.size() for none
  };
  for (const Find& f : std::vector<Find>{{"a@nb", text.size()},
                                         {"a@nb?*", text.size()},
                                         {"a@n", 0},
                                         {"%b", 3},
                                         {"b$", 6}}) {
    SCOPED_TRACE(f.pattern);
    findtool::Searcher s(compile(f.pattern));
    EXPECT_EQ(static_cast<std::size_t>(s.findline(first, last) - first), f.want);
  }
}

// The vector kernels, each instance over the same cases, and the kernel that
// chooses between them; an instance this processor cannot run is skipped.
template <class Find>
struct Instance {
  const char* name;
  Find* find;
  bool runs;
};

template <class Find>
class Kernel : public testing::TestWithParam<Instance<Find>> {
 protected:
  void SetUp() override {
    if (!this->GetParam().runs) GTEST_SKIP() << "this processor has no " << this->GetParam().name;
  }
};

template <class Find>
std::string instancename(const testing::TestParamInfo<Instance<Find>>& info) {
  return info.param.name;
}

using FindLiteral = const unsigned char*(const unsigned char*, const unsigned char*,
                                         std::string_view);
using FindAny = const unsigned char*(const unsigned char*, const unsigned char*,
                                     const findtool::AnyOf&);
using Findliteral = Kernel<FindLiteral>;
using Findany = Kernel<FindAny>;

// findliteral against the plain search: on random texts over a small
// alphabet, so that first and last bytes often match where the string does
// not, from every start offset within a block of positions, with strings
// whose copies overlap ("aaa" in a run of a) and strings as long as the text.
TEST_P(Findliteral, FindsTheFirstOccurrenceAsThePlainSearchDoes) {
  std::mt19937 rng(11);
  auto draw = [&rng](std::size_t n) {
    std::string t(n, ' ');
    for (char& c : t) c = "ab\n"[rng() % 3];
    return t;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string text = round % 10 == 0 ? std::string(rng() % 300, 'a') : draw(rng() % 400);
    std::string s = round % 7 == 0 && !text.empty() ? text : draw(1 + rng() % 9);
    if (round % 10 == 0) s.assign(1 + rng() % 5, 'a');
    auto first = reinterpret_cast<const unsigned char*>(text.data());
    auto last = first + text.size();
    for (std::size_t from = 0; from <= std::min<std::size_t>(text.size(), 70);
         from += 1 + from / 8) {
      auto want = std::search(first + from, last, s.begin(), s.end(), [](unsigned char a, char b) {
        return a == static_cast<unsigned char>(b);
      });
      ASSERT_EQ(GetParam().find(first + from, last, s), want)
          << "\"" << s << "\" in \"" << text << "\" from " << from;
    }
  }
}

// findany against the plain search: texts over a few bytes (NUL and 0xFF
// among them) with one to four bytes to find, the first repeated as the
// Searcher pads them, from every start offset within two blocks of
// positions, so that the first hit falls on every place of a block, on its
// edges and in the bytes after the last whole block, or nowhere.
TEST_P(Findany, FindsTheFirstOfTheBytesAsThePlainSearchDoes) {
  std::mt19937 rng(12);
  const unsigned char alphabet[] = {'a', 'b', '\n', 0, 0xFF, 'c'};
  for (int round = 0; round < 3000; ++round) {
    std::vector<unsigned char> text(rng() % 200);
    for (unsigned char& c : text) c = alphabet[rng() % (round % 3 == 0 ? 2 : 6)];
    findtool::AnyOf bytes{};
    std::size_t n = 1 + rng() % 4;
    for (std::size_t k = 0; k < bytes.size(); ++k)
      bytes[k] = k < n ? alphabet[1 + rng() % 5] : bytes[0];
    const unsigned char* first = text.data();
    const unsigned char* last = first + text.size();
    for (std::size_t from = 0; from <= std::min<std::size_t>(text.size(), 70); ++from) {
      auto want = std::find_if(first + from, last, [&](unsigned char c) {
        return std::find(bytes.begin(), bytes.end(), c) != bytes.end();
      });
      ASSERT_EQ(GetParam().find(first + from, last, bytes), want)
          << "round " << round << " from " << from;
    }
  }
}

std::vector<Instance<FindLiteral>> literalinstances() {
  return {{"portable", findtool::findliteral_portable, true},
#if TOOLLIB_VECTORIZED
          {"avx2", findtool::findliteral_avx2, toollib::hasavx2()},
#endif
          {"chosen", findtool::findliteral, true}};
}

std::vector<Instance<FindAny>> anyinstances() {
  return {{"portable", findtool::findany_portable, true},
#if TOOLLIB_VECTORIZED
          {"avx2", findtool::findany_avx2, toollib::hasavx2()},
#endif
          {"chosen", findtool::findany, true}};
}

INSTANTIATE_TEST_SUITE_P(Instances, Findliteral, testing::ValuesIn(literalinstances()),
                         instancename<FindLiteral>);
INSTANTIATE_TEST_SUITE_P(Instances, Findany, testing::ValuesIn(anyinstances()),
                         instancename<FindAny>);

// matchfrom gives the position after the match: the longest run first.
TEST(Matchfrom, GivesThePositionAfterTheMatch) {
  struct End {
    std::string pattern, line;
    std::size_t from, want;
  };
  for (const End& e : std::vector<End>{{"a*b", "aaab\n", 1, 5},
                                       {"a*ab", "aaab\n", 1, 5},
                                       {"a*", "aaab\n", 1, 4},
                                       {"a*", "aaab\n", 4, 4},
                                       {"x*", "\n", 2, 2},  // at the STRING_END
                                       {"b", "abc\n", 1, 0},
                                       {"b", "abc\n", 2, 3},
                                       {"$", "ab\n", 3, 3},
                                       {"?*", "ab\n", 1, 3}}) {
    SCOPED_TRACE(e.pattern + " from " + std::to_string(e.from));
    EXPECT_EQ(findtool::matchfrom(lineof(e.line), e.from, compile(e.pattern), 1), e.want);
  }
}

TEST(Matchline, TriesNoPositionOnAnEmptyText) {
  EXPECT_FALSE(findtool::matchline(Line(), compile("x*")));
  EXPECT_FALSE(findtool::matchline(lineof("abc"), compile("$"))) << "no LINE_END, no end anchor";
}

TEST(Inset, LooksAtTheCountedMembersOnly) {
  String pat = compile("[ab]x");
  EXPECT_TRUE(findtool::inset('a', pat, 2));
  EXPECT_TRUE(findtool::inset('b', pat, 2));
  EXPECT_FALSE(findtool::inset('x', pat, 2)) << "the literal after the class";
  EXPECT_FALSE(findtool::inset(0, compile("[]"), 2)) << "no members";
}

TEST(Patsize, CountsTheEntriesOfEachElement) {
  String pat = compile("%a?[bc]*[^]$");
  EXPECT_EQ(findtool::patsize(pat, 1), 1);
  EXPECT_EQ(findtool::patsize(pat, 2), 2);
  EXPECT_EQ(findtool::patsize(pat, 4), 1);
  EXPECT_EQ(findtool::patsize(pat, 5), 1);  // the repeat
  EXPECT_EQ(findtool::patsize(pat, 6), 4);
  EXPECT_EQ(findtool::patsize(pat, 10), 2);
  EXPECT_EQ(findtool::patsize(pat, 12), 1);
}

// A code that does not begin an element where one must begin is reported by
// the routine that met it.
TEST(Guards, ReportAKindCodeThatCannotHappen) {
  String bad;
  bad[1] = 'x';
  bad[2] = toollib::STRING_END;
  struct Guard {
    std::string message;
    void (*call)(const String&);
  };
  for (const Guard& g : std::vector<Guard>{
           {"in omatch: can't happen\n",
            [](const String& p) {
              std::size_t i = 1;
              findtool::omatch(lineof("a\n"), i, p, 1);
            }},
           {"in patsize: can't happen\n", [](const String& p) { findtool::patsize(p, 1); }}}) {
    testsupport::FakeHost h;
    toollib::usehost(h);
    toollib::initio();
    try {
      g.call(bad);
      ADD_FAILURE() << "no error for " << g.message;
    } catch (const toollib::ExitProgram& e) {
      EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(h.err, g.message);
  }
}

}  // namespace
