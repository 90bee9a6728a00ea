// ctoi: blanks and tabs skipped, an optional sign, the digits;
// the value wraps at 16 bits and i is left on the first character after the
// digits.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "library/text.h"
#include "library/utils.h"

namespace {

// Positions count from 1. wanti is the first character ctoi did not consume, so for text read to
// its end it is the length plus one.
struct Case {
  std::string_view name;
  std::string_view text;
  int start;
  int want;
  int wanti;  // where i is left
};

// Wrapped values are the number modulo 65536, read as signed: 100000 - 2 * 65536 = -31072, and
// 32768 - 65536 = -32768. Twenty nines are 10^20 - 1, and 10^20 is a multiple of 65536, which
// leaves -1. The NUL row gives its length, since a view made from the bare literal would end at
// the NUL, and splits the literal so that the 6 is not read as part of the octal escape.
constexpr Case CASES[] = {
    {"blanks tab minus digits then a letter", "  \t-42x", 1, -42, 7},
    {"plus sign", "+7", 1, 7, 3},
    {"no digits", "abc", 1, 0, 1},
    {"empty string", "", 1, 0, 1},
    {"lone minus: i past the sign", "-", 1, 0, 2},
    {"lone plus: i past the sign", "+x", 1, 0, 2},
    {"only blanks", "   ", 1, 0, 4},
    {"blank between sign and digits ends the number", "+ 5", 1, 0, 2},
    {"two signs", "--5", 1, 0, 2},
    {"stops at a blank", "12 34", 1, 12, 3},
    {"leading zeros", "007", 1, 7, 4},
    {"zero", "0", 1, 0, 2},
    {"minus zero", "-0", 1, 0, 3},
    {"starts at i", "ab12c", 3, 12, 5},
    {"blanks after i skipped", "x  9", 2, 9, 5},
    {"largest 16-bit value", "32767", 1, 32767, 6},
    {"smallest 16-bit value", "-32768", 1, -32768, 7},
    {"32768 wraps", "32768", 1, -32768, 6},
    {"65535 wraps", "65535", 1, -1, 6},
    {"65536 wraps", "65536", 1, 0, 6},
    {"65537 wraps", "65537", 1, 1, 6},
    {"-32769 wraps", "-32769", 1, 32767, 7},
    {"100000 wraps", "100000", 1, -31072, 7},
    {"123456 wraps", "123456", 1, -7616, 7},
    {"twenty nines wrap", "99999999999999999999", 1, -1, 21},
    {"minus twenty nines wrap", "-99999999999999999999", 1, 1, 22},
    {"stops at NUL_MARK", std::string_view("5\0" "6", 3), 1, 5, 2},
    {"stops at byte 255", "5\xff", 1, 5, 2},
    {"line end is not skipped", "\n5", 1, 0, 1},
};

TEST(Ctoi, ReadsTheNumberAndLeavesIAfterIt) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    toollib::String s(c.text);
    int i = c.start;
    EXPECT_EQ(toollib::ctoi(s, i), c.want);
    EXPECT_EQ(i, c.wanti);
  }
}

TEST(Ctoi, ReadsAFullStringOfDigitsUpToItsStringEnd) {
  // 98 zeros and a 7 make 99 characters, so i must come to rest on position 100, where the string
  // end stands.
  toollib::String s(std::string(98, '0') + "7");
  int i = 1;
  EXPECT_EQ(toollib::ctoi(s, i), 7);
  EXPECT_EQ(i, 100);
}

TEST(Ctoi, DoesNotChangeTheString) {
  toollib::String s(" -12x");
  toollib::String before = s;
  int i = 1;
  toollib::ctoi(s, i);
  EXPECT_EQ(s.bytes(), before.bytes());
}

// ctopos reads as ctoi does, but keeps every value a line position holds and
// gives none for a negative one or one past that.
TEST(Ctopos, ReadsAPositionWithoutWrap) {
  constexpr std::size_t most = SIZE_MAX;
  // Built from SIZE_MAX rather than spelled out, so the boundary rows fit whatever width
  // std::size_t has.
  const std::string mostdigits = std::to_string(most);
  struct PosCase {
    std::string name;
    std::string text;
    std::optional<std::size_t> want;
    int wanti;
  };
  // SIZE_MAX ends in 5 for 32 and 64 bits alike, so most / 10 followed by "6" is exactly one more
  // than it. Rows that give none still expect i past the last digit: a value out of range does not
  // cut the scan short. Leading zeros move i but do not count towards the limit.
  const PosCase cases[] = {
      {"blanks, plus sign, digits, a letter", " \t+42x", 42, 6},
      {"no digits is 0", "abc", 0, 1},
      {"minus zero is 0", "-0", 0, 3},
      {"a negative value is none", "-5", std::nullopt, 3},
      {"32767 as ctoi reads it", "32767", 32767, 6},
      {"65537 does not wrap", "65537", 65537, 6},
      {"the largest position", mostdigits, most, static_cast<int>(mostdigits.size()) + 1},
      {"one past the largest is none", std::to_string(most / 10) + "6", std::nullopt,
       static_cast<int>(mostdigits.size()) + 1},
      {"a longer string of digits is none", std::string(40, '9'), std::nullopt, 41},
      {"leading zeros before the largest", "000" + mostdigits, most,
       static_cast<int>(mostdigits.size()) + 4},
  };
  for (const PosCase& c : cases) {
    SCOPED_TRACE(c.name);
    toollib::String s(c.text);
    int i = 1;
    EXPECT_EQ(toollib::ctopos(s, i), c.want);
    EXPECT_EQ(i, c.wanti);
  }
}

}  // namespace
