// addstr: stores c at s[j] and advances j unless j > maxsize.
#include <gtest/gtest.h>

#include <string>

#include "library/text.h"
#include "library/utils.h"

namespace {

TEST(Addstr, StoresAtJAndAdvancesJ) {
  toollib::String s;
  int j = 1;
  // Nothing here writes a string end, so reading "ab" back also relies on a new String already
  // being ended after position 2.
  EXPECT_TRUE(toollib::addstr('a', s, j, 10));
  EXPECT_TRUE(toollib::addstr('b', s, j, 10));
  EXPECT_EQ(j, 3);
  EXPECT_EQ(s.bytes(), "ab");
}

TEST(Addstr, AtJEqualToMaxsizeStoresAndTheNextCallRefuses) {
  toollib::String s("abcde");
  int j = 5;
  // The test is j > maxsize, not j >= maxsize: at j = 5 the store replaces 'e' and moves j to 6,
  // and only then does 6 > 5 refuse.
  EXPECT_TRUE(toollib::addstr('X', s, j, 5));
  EXPECT_EQ(j, 6);
  EXPECT_EQ(s[5], 'X');
  EXPECT_FALSE(toollib::addstr('Y', s, j, 5));
  EXPECT_EQ(j, 6);
  EXPECT_EQ(s.bytes(), "abcdX");
}

TEST(Addstr, BeyondMaxsizeChangesNothing) {
  toollib::String s("abcdefgh");
  toollib::String before = s;
  // With maxsize 3, 4 is the first refused position; the larger starts must be refused just the
  // same, with j left where it was.
  for (int start : {4, 5, 50, 100}) {
    int j = start;
    EXPECT_FALSE(toollib::addstr('Z', s, j, 3)) << start;
    EXPECT_EQ(j, start);
  }
  EXPECT_EQ(s.bytes(), before.bytes());
}

TEST(Addstr, FillsAWholeStringUpToItsCapacity) {
  toollib::String s;
  int j = 1;
  for (int k = 1; k <= toollib::STRING_CAPACITY; ++k)
    ASSERT_TRUE(toollib::addstr('a', s, j, toollib::STRING_CAPACITY)) << k;
  EXPECT_EQ(j, toollib::STRING_CAPACITY + 1);
  EXPECT_EQ(s[toollib::STRING_CAPACITY], 'a');
  EXPECT_FALSE(toollib::addstr('b', s, j, toollib::STRING_CAPACITY));
  EXPECT_EQ(j, toollib::STRING_CAPACITY + 1);
}

// addstr stores any character, STRING_END and the marks included; it does not
// end the string itself.
TEST(Addstr, StoresAnyCharacterAsItIs) {
  toollib::String s("xxxxx");
  int j = 1;
  for (toollib::Char c : {toollib::NUL_MARK, toollib::Char{255}, toollib::EOF_MARK,
                          toollib::STRING_END}) {
    // addstr moves j through its reference, so the position stored to has to be kept beforehand
    // for the check.
    int at = j;
    ASSERT_TRUE(toollib::addstr(c, s, j, 10));
    EXPECT_EQ(s[at], c);
  }
  // The four stores fill positions 1 to 4, so an 'x' still at 5 proves that no string end was
  // written after them.
  EXPECT_EQ(s[5], 'x');
}

}  // namespace
