// The pattern compiler: the code each pattern text compiles to, the texts
// that are illegal, and the capacity of a code.
#include "tools/find/pattern.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tools/find/match.h"

namespace {

using findtool::buildpat;
using findtool::scanpat;
using toollib::String;

// The code a text compiles to, end marker included; nothing when illegal.
std::optional<std::vector<int>> code(const std::string& text) {
  String pat;
  // An illegal text ends here, so the entries of pat are read only after buildpat has accepted the
  // text.
  if (!buildpat(String(text), pat)) return std::nullopt;
  std::vector<int> out;
  // Entries count from 1. The walk goes element by element, because the end marker is 0 and a 0
  // can also stand inside an element: "[]" compiles to C, 0, 0, and a plain scan for the marker
  // would stop at the member count and lose it. For "[a-c]*" the repeat takes entry 1, the class
  // entries 2 to 6, and the marker is met at 7.
  for (int j = 1; pat[j] != toollib::STRING_END;)
    for (int end = j + findtool::patsize(pat, j); j < end; ++j) out.push_back(pat[j]);
  out.push_back(toollib::STRING_END);
  return out;
}

// Both ends are included, so range('0', 'z') gives the 75 members that its case counts; from above
// to gives an empty vector.
std::vector<int> range(int from, int to) {
  std::vector<int> out;
  for (int c = from; c <= to; ++c) out.push_back(c);
  return out;
}

// The left operand is taken by value, so a chain of + extends its own copy and leaves the named
// vectors alone.
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Written out as numbers here, so a changed code value in the compiler shows up as a failure. L
// comes before its character, C and N before a member count and the members, and R before the
// element it repeats.
constexpr int L = 99, S = 37, E = 36, W = 63, C = 91, N = 33, R = 42;

struct Case {
  std::string name;
  std::string text;
  // The complete code, with the closing 0.
  std::vector<int> want;
};

// Position decides what a sign means: in "**" the first star has nothing to repeat and becomes a
// literal, which the second then repeats. In "[@t-z]" the escape gives 9, and the range goes on
// from the written t with u to z, which makes 7 members.
std::vector<Case> legal() {
  return {
      {"the documented example",
       "%a?[^0-2]*x$",
       {S, L, 'a', W, R, N, 3, '0', '1', '2', L, 'x', E, 0}},
      {"a lone star is a literal", "*", {L, '*', 0}},
      {"two stars are zero or more stars", "**", {R, L, '*', 0}},
      {"a star first is a literal before the rest", "*a", {L, '*', L, 'a', 0}},
      {"percent alone anchors", "%", {S, 0}},
      {"percent not first is a literal", "a%", {L, 'a', L, '%', 0}},
      {"dollar alone anchors", "$", {E, 0}},
      {"dollar not last is a literal", "a$b", {L, 'a', L, '$', L, 'b', 0}},
      {"both anchors", "%$", {S, E, 0}},
      {"a star after a dollar repeats a literal dollar", "$*", {R, L, '$', 0}},
      {"a star repeats only the element before it", "ab*", {L, 'a', R, L, 'b', 0}},
      {"a star repeats a whole class", "[a-c]*", {R, C, 3, 'a', 'b', 'c', 0}},
      {"repeats in a row of elements", "a*?*", {R, L, 'a', R, W, 0}},
      {"anchor then repeat of the next element", "%a*", {S, R, L, 'a', 0}},
      {"an empty class", "[]", {C, 0, 0}},
      {"an empty negated class", "[^]", {N, 0, 0}},
      {"bracket and caret outside a class are literals", "]^", {L, ']', L, '^', 0}},
      {"a descending range is three members", "[z-a]", {C, 3, 'z', '-', 'a', 0}},
      {"a dash before the bracket is a member", "[a-]", {C, 2, 'a', '-', 0}},
      {"a dash first is a member", "[-a]", {C, 2, '-', 'a', 0}},
      {"a dash after the caret is a member", "[^-a]", {N, 2, '-', 'a', 0}},
      {"a range of one", "[a-a]", {C, 1, 'a', 0}},
      {"ranges chain", "[a-c-e]", {C, 5, 'a', 'b', 'c', 'd', 'e', 0}},
      {"an escaped dash is a member", "[a@-z]", {C, 3, 'a', '-', 'z', 0}},
      {"a range between a letter and a sign is no range", "[a-+]", {C, 3, 'a', '-', '+', 0}},
      {"a range runs over the codes between digit and letter", "[0-z]",
       std::vector<int>{C, 75} + range('0', 'z') + std::vector<int>{0}},
      {"an escaped line end in a class", "[@n]", {C, 1, 10, 0}},
      {"a range starts above the written character, not the escape's", "[@t-z]",
       std::vector<int>{C, 7, 9} + range('u', 'z') + std::vector<int>{0}},
      {"an escaped bracket is a member", "[@]]", {C, 1, ']', 0}},
      {"a bracket right after the opening one closes the class", "[]a]", {C, 0, L, 'a', L, ']', 0}},
      {"a caret later in a class is a member", "[a^]", {C, 2, 'a', '^', 0}},
      {"an at sign last stands for itself", "a@", {L, 'a', L, '@', 0}},
      {"two at signs are one", "@@", {L, '@', 0}},
      {"escapes", "@n@t@x", {L, 10, L, 9, L, 'x', 0}},
      {"escaped specials are literals", "@?@*@[@%@$", {L, '?', L, '*', L, '[', L, '%', L, '$', 0}},
      {"an escaped star is no repeat", "a@*", {L, 'a', L, '*', 0}},
      {"byte 255 is a literal", "\xff", {L, 255, 0}},
  };
}

TEST(Buildpat, CompilesEachTextToItsCode) {
  for (const Case& c : legal()) {
    SCOPED_TRACE(c.name + ": " + c.text);
    auto got = code(c.text);
    // Must be an ASSERT: it leaves the test before the next line dereferences an empty optional.
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, c.want);
  }
}

// Three kinds are refused: a class that never closes, a star after the start anchor, and a star
// after a repeat. In "[a@]" the escaped bracket is a member, so the class stays open.
TEST(Buildpat, RefusesExactlyTheIllegalTexts) {
  for (const char* text :
       {"[abc", "[", "[a", "[a-", "[^", "%*", "a**", "?**", "[a]**", "[a@]", "x[@]", "ab[c"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(code(text).has_value());
  }
}

// The code holds 100 entries, its end marker included.
TEST(Buildpat, HoldsAtMostOneHundredEntries) {
  struct Limit {
    std::string name, text;
    bool legal;
  };
  // A plain character takes 2 entries, a wildcard or a repeat 1, and a class 2 plus its members,
  // where duplicates count again. So 50 characters need 100 + 1 = 101 and fail, while "[0-z" with
  // 22 more members needs 2 + 97 + 1 = 100 and just fits; a repeat in front would make it 101.
  std::vector<Limit> limits = {
      {"49 plain characters", std::string(49, 'a'), true},
      {"50 plain characters", std::string(50, 'a'), false},
      {"99 wildcards", std::string(99, '?'), true},
      {"98 wildcards and a literal", std::string(98, '?') + "a", false},
      {"49 plain characters and a star", std::string(49, 'a') + "*", true},
      {"a class of 97 members", "[0-z" + std::string(22, 'a') + "]", true},
      {"a class of 98 members", "[0-z" + std::string(23, 'a') + "]", false},
      {"a class of 96 members, repeated", "[0-z" + std::string(21, 'a') + "]*", true},
      {"a class of 97 members, repeated", "[0-z" + std::string(22, 'a') + "]*", false},
      {"a class that overflows, then more text", "[0-z0-z]abc", false},
  };
  for (const Limit& l : limits) {
    SCOPED_TRACE(l.name);
    EXPECT_EQ(code(l.text).has_value(), l.legal);
  }
  EXPECT_EQ(code(std::string(49, 'a'))->size(), 99u) << "98 entries and the end marker";
}

// scanpat compiles from a start position up to a delimiter and returns the
// delimiter's position; a '$' just before the delimiter is an anchor.
TEST(Scanpat, StopsAtItsDelimiter) {
  // Shared by the calls below, each of which writes its code from entry 1 again, so the checks on
  // pat must directly follow their own call.
  String pat;
  EXPECT_EQ(scanpat(String("ab/cd"), 1, '/', pat), 3);
  EXPECT_EQ(pat[1], L);
  EXPECT_EQ(pat[4], 'b');
  EXPECT_EQ(pat[5], toollib::STRING_END);
  EXPECT_EQ(scanpat(String("a$/"), 1, '/', pat), 3);
  EXPECT_EQ(pat[3], E);
  // With STRING_END as the delimiter the result is the position just after the last character,
  // here 4 + 1.
  EXPECT_EQ(scanpat(String("xx%a"), 3, toollib::STRING_END, pat), 5);
  EXPECT_EQ(pat[1], S) << "a percent at the start position anchors";
  // Positions start at 1, so 0 is free to mean failure.
  EXPECT_EQ(scanpat(String("ab"), 1, '/', pat), 0) << "the delimiter never came";
  // The slash at position 3 is taken as a member; the one at 5, after the bracket, is the
  // delimiter.
  EXPECT_EQ(scanpat(String("[a/]/"), 1, '/', pat), 5) << "a class ends only at its bracket";
}

}  // namespace
