// length, index and imin.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "library/text.h"
#include "library/utils.h"

namespace {

using toollib::Char;
using toollib::String;

TEST(Length, OfTheEmptyStringIsZero) { EXPECT_EQ(toollib::length(String()), 0); }

// Position 3 is the third character, so a STRING_END there leaves two before it, and the "def"
// behind it no longer counts.
TEST(Length, CountsTheCharactersBeforeTheFirstStringEnd) {
  EXPECT_EQ(toollib::length(String("a")), 1);
  EXPECT_EQ(toollib::length(String("hello world")), 11);
  String s("abcdef");
  s[3] = toollib::STRING_END;
  EXPECT_EQ(toollib::length(s), 2);
}

// With 99 characters the whole capacity is text, so the count must not stop one short.
TEST(Length, OfAFullStringIs99) {
  EXPECT_EQ(toollib::length(String(std::string(99, 'x'))), 99);
}

// A NUL byte reads as NUL_MARK, so it is a character like any other.
TEST(Length, CountsNulMarkAndByte255AsCharacters) {
  // The explicit size 4 is needed: built from the literal alone, the std::string would end at the
  // NUL and hold just "a".
  EXPECT_EQ(toollib::length(String(std::string("a\0b\xff", 4))), 4);
}

// STRING_END is among the characters tried, so index must not report the end marker itself as a
// find at position 1.
TEST(Index, IsZeroForAnyCharacterInTheEmptyString) {
  for (Char c : {Char{'a'}, Char{' '}, toollib::STRING_END, toollib::NUL_MARK, toollib::EOF_MARK})
    EXPECT_EQ(toollib::index(String(), c), 0) << c;
}

// Each letter of "abc" occurs twice, at k and k + 3, so a search from the back would give 4, 5 and
// 6 instead.
TEST(Index, GivesThePositionOfTheFirstOccurrenceFromOne) {
  String s("abcabc");
  EXPECT_EQ(toollib::index(s, 'a'), 1);
  EXPECT_EQ(toollib::index(s, 'b'), 2);
  EXPECT_EQ(toollib::index(s, 'c'), 3);
  EXPECT_EQ(toollib::index(s, 'd'), 0);
}

TEST(Index, IsZeroForStringEnd) { EXPECT_EQ(toollib::index(String("abc"), toollib::STRING_END), 0); }

TEST(Index, DoesNotLookPastTheFirstStringEnd) {
  String s("ab");
  s[4] = 'x';  // beyond the text: s[3] is STRING_END
  EXPECT_EQ(toollib::index(s, 'x'), 0);
}

TEST(Index, FindsTheLastPositionOfAFullString) {
  String s(std::string(98, 'a') + "z");
  EXPECT_EQ(toollib::index(s, 'z'), 99);
}

TEST(Index, FindsNulMarkAndByte255) {
  String s(std::string("a\0b\xff", 4));
  EXPECT_EQ(toollib::index(s, toollib::NUL_MARK), 2);
  // Byte 255 is compared as the value 255. Were it stored through a signed char it would read as
  // -1 and not be found.
  EXPECT_EQ(toollib::index(s, 255), 4);
}

// The cases cover either order, equal values, mixed signs and the two ends of the 16-bit range.
TEST(Imin, GivesTheSmallerOfTwoIntegers) {
  struct Case {
    int a, b, want;
  };
  for (const Case& c : {Case{1, 2, 1}, Case{2, 1, 1}, Case{3, 3, 3}, Case{-5, 4, -5},
                        Case{0, -1, -1}, Case{-32768, 32767, -32768}}) {
    SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
    EXPECT_EQ(toollib::imin(c.a, c.b), c.want);
  }
}

}  // namespace
