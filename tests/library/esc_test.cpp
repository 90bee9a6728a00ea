// esc: the character at s[i] with the "@" escape resolved; i is
// left on the last character consumed.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "library/text.h"
#include "library/utils.h"

namespace {

using toollib::Char;

// Unlike in the ctoi cases, wanti is the last character consumed, not the one after it: a plain
// character leaves i at start, a resolved pair moves it on by one.
struct Case {
  std::string_view name;
  std::string_view text;
  int start;
  Char want;
  int wanti;
};

// A lone "@" at the end has nothing to pair with, so i stays on it and never moves onto the string
// end. Byte 255 must come back as 255, not as a negative code.
constexpr Case CASES[] = {
    {"plain character", "a", 1, 'a', 1},
    {"plain character inside", "xyz", 2, 'y', 2},
    {"at sign then n is LINE_END", "@n", 1, toollib::LINE_END, 2},
    {"at sign then t is a tab", "@t", 1, '\t', 2},
    {"at sign then x is x", "@x", 1, 'x', 2},
    {"two at signs give one", "@@", 1, '@', 2},
    {"at sign before a pattern character", "@*", 1, '*', 2},
    {"at sign before a blank", "@ ", 1, ' ', 2},
    {"capital N is not special", "@N", 1, 'N', 2},
    {"capital T is not special", "@T", 1, 'T', 2},
    {"at sign that ends the string is itself", "@", 1, '@', 1},
    {"at sign at the end after text", "ab@", 3, '@', 3},
    {"escape in the middle", "x@ny", 2, toollib::LINE_END, 3},
    {"at sign before NUL_MARK", std::string_view("@\0", 2), 1, toollib::NUL_MARK, 2},
    {"at sign before byte 255", "@\xff", 1, 255, 2},
    {"at STRING_END", "", 1, toollib::STRING_END, 1},
    {"escaped at sign then n: only the first pair", "@@n", 1, '@', 2},
};

TEST(Esc, ResolvesTheEscapeAndLeavesIOnTheLastCharacterConsumed) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    toollib::String s(c.text);
    int i = c.start;
    EXPECT_EQ(toollib::esc(s, i), c.want);
    EXPECT_EQ(i, c.wanti);
  }
}

// A caller walks a pattern by calling esc and stepping past what it consumed.
TEST(Esc, WalkingAStringResolvesEachEscapeOnce) {
  toollib::String s("a@@b@nc@td@");
  std::vector<Char> got;
  // The loop's own ++i does the stepping, which works only because esc stops on the last character
  // consumed. For "@@" at 2 and 3, esc returns '@' with i at 3, and ++i goes on to 'b' at 4. The
  // closing "@" at 11 leaves i there, so the next step meets the string end.
  for (int i = 1; s[i] != toollib::STRING_END; ++i) got.push_back(toollib::esc(s, i));
  std::vector<Char> want{'a', '@', 'b', toollib::LINE_END, 'c', '\t', 'd', '@'};
  EXPECT_EQ(got, want);
}

}  // namespace
