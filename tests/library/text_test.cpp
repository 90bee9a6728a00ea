// The character conventions and the two string types of text.h: String
// (STRING_CAPACITY cells from 1) and the growable Line, both with checked
// access in debug and sanitizer builds.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "library/text.h"

namespace {

using toollib::Char;
using toollib::Line;
using toollib::String;

TEST(Text, TheConstantsOfTheHostMapping) {
  EXPECT_EQ(toollib::EOF_MARK, -1);
  EXPECT_EQ(toollib::LINE_END, 10);
  EXPECT_EQ(toollib::STRING_END, 0);
  // NUL_MARK lies just past the byte range 0 to 255, so a zero byte in the data cannot be mistaken
  // for STRING_END.
  EXPECT_EQ(toollib::NUL_MARK, 256);
  EXPECT_EQ(toollib::STRING_CAPACITY, 100);
}

TEST(Text, EveryByteReadsAsItsOwnCodeButNul) {
  EXPECT_EQ(toollib::bytechar(0), toollib::NUL_MARK);
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would not
  // end.
  for (int b = 1; b < 256; ++b) EXPECT_EQ(toollib::bytechar(static_cast<unsigned char>(b)), b);
}

TEST(String, StartsEmpty) {
  String s;
  for (int i = 1; i <= toollib::STRING_CAPACITY; ++i) EXPECT_EQ(s[i], toollib::STRING_END) << i;
  EXPECT_EQ(s.bytes(), "");
}

TEST(String, FromTextHoldsItsBytesFromIndexOne) {
  // The explicit length 3 is needed, since a std::string made from the bare literal would stop at
  // the zero byte.
  String s(std::string("a\0\xff", 3));
  EXPECT_EQ(s[1], 'a');
  EXPECT_EQ(s[2], toollib::NUL_MARK);
  // Byte 255 must read as 255; sign-extended it would be -1, which is EOF_MARK.
  EXPECT_EQ(s[3], 255);
  EXPECT_EQ(s[4], toollib::STRING_END);
  EXPECT_EQ(s.bytes(), std::string("a\0\xff", 3));
}

TEST(String, FromTextKeepsAtMost99Characters) {
  String s(std::string(150, 'x'));
  // One of the 100 cells is kept for STRING_END, which leaves 99 for text.
  EXPECT_EQ(s.bytes(), std::string(99, 'x'));
  EXPECT_EQ(s[100], toollib::STRING_END);
}

TEST(String, BytesKeepsTheLowEightBits) {
  String s;
  // 0x141 is 256 + 0x41, so its low eight bits give 'A'; the -1 below gives 0xff in the same way.
  s[1] = 0x141;
  s[2] = toollib::EOF_MARK;
  EXPECT_EQ(s.bytes(), "A\xff");
}

TEST(Line, StartsEmptyWithStringEndInItsFirstCell) {
  Line s;
  EXPECT_EQ(s.length(), 0u);
  EXPECT_EQ(s[1], toollib::STRING_END);
  EXPECT_EQ(s.bytes(), "");
}

TEST(Line, GrowsWithoutLimit) {
  Line s;
  for (int k = 0; k < 100000; ++k) s.append(static_cast<Char>('a' + k % 26));
  EXPECT_EQ(s.length(), 100000u);
  // Cell 100000 holds the character appended at k = 99999, and 99999 % 26 is 3, so 'd'.
  EXPECT_EQ(s[100000], 'a' + 99999 % 26);
  EXPECT_EQ(s[100001], toollib::STRING_END);
}

TEST(Line, AppendsBytesAsCharacters) {
  Line s;
  s.append('x');
  const unsigned char bytes[] = {'a', 0, 255, '\n'};
  // The 'x' already fills cell 1, so these four bytes land in cells 2 to 5.
  s.append(bytes, bytes + 4);
  ASSERT_EQ(s.length(), 5u);
  EXPECT_EQ(s[2], 'a');
  EXPECT_EQ(s[3], toollib::NUL_MARK);
  EXPECT_EQ(s[4], 255);
  EXPECT_EQ(s[5], toollib::LINE_END);
  EXPECT_EQ(s[6], toollib::STRING_END);
  EXPECT_EQ(s.bytes(), std::string("xa\0\xff\n", 5));
  s.clear();
  EXPECT_EQ(s.length(), 0u);
  // Cell 1 held 'x' before the clear, so this shows that the end mark is put back.
  EXPECT_EQ(s[1], toollib::STRING_END);
}

// Appending in several blocks keeps every cell: exactly the characters,
// followed by STRING_END.
TEST(Line, TextIsTheCharactersAppendedInEveryBlock) {
  Line s;
  const unsigned char first[] = {'a', 'b'};
  // The zero byte opens the second block, right where the first block's STRING_END stood.
  const unsigned char second[] = {0, 'c', '\n'};
  s.append(first, first + 2);
  s.append(second, second + 3);
  std::vector<Char> text;
  for (std::size_t i = 1; i <= s.length(); ++i) text.push_back(s[i]);
  EXPECT_EQ(text, (std::vector<Char>{'a', 'b', toollib::NUL_MARK, 'c', toollib::LINE_END}));
  EXPECT_EQ(s[s.length() + 1], toollib::STRING_END);
  EXPECT_EQ(Line().length(), 0u);
}

#ifndef NDEBUG
// Checked access: only in builds with assertions (debug and sanitizer).
TEST(TextDeathTest, StringIndexOutsideOneToCapacityIsCaught) {
  String s;
  EXPECT_DEATH((void)s[0], "");
  EXPECT_DEATH((void)s[toollib::STRING_CAPACITY + 1], "");
  // The const reference selects the const operator[], so that access is checked too.
  const String& c = s;
  EXPECT_DEATH((void)c[-1], "");
}

TEST(TextDeathTest, LineIndexOutsideItsCellsIsCaught) {
  Line s;
  s.append('a');
  EXPECT_DEATH((void)s[0], "");
  // With one character, cell 1 holds it and cell 2 STRING_END, so 3 is the first index outside.
  EXPECT_DEATH((void)s[3], "");
}
#endif

}  // namespace
