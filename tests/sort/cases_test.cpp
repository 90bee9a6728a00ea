// sort's documented cases: the key arguments and their message, the order of
// keys (LINE_END and short lines included), equal keys in one run, empty
// input, lines of any length, and bytes 0 and 255 as data.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/blackbox.h"

namespace sorttest {

using namespace testsupport;
namespace {

using namespace std::string_literals;

const std::string SYNTAX = "Invalid Argument. Syntax: sort [startpos] [endpos]";

// Lines whose keys differ at position 5 and nowhere after it.
const std::string fifth = "zzzzb1\naaaaa2\nmmmmc3\n";

TEST(Sort, KeyArguments) {
  checkall({
      good("NoArgumentKeysOnTheWholeShortLine", "sort", {}, "b\na\nc\n", "a\nb\nc\n"),
      good("SingleArgumentKeysFromThereToPosition100", "sort", {"5"}, fifth,
           "aaaaa2\nzzzzb1\nmmmmc3\n"),
      good("EqualArgumentsKeyOnOneCharacter", "sort", {"3", "3"}, "xxb2\nyya1\nzzc0\n",
           "yya1\nxxb2\nzzc0\n"),
      good("AnEndBeyondEveryLineKeysOnWholeLines", "sort", {"1", "500"}, "b\na\n", "a\nb\n"),
      good("ATrailingNonDigitIsIgnored", "sort", {"5x"}, fifth, "aaaaa2\nzzzzb1\nmmmmc3\n"),
      good("ArgumentsAfterTheSecondAreNotConsulted", "sort", {"1", "1", "junk"}, "b\na\n",
           "a\nb\n"),
      refused("StartBeyondTheDefaultEndIsRefused", "sort", {"150"}, SYNTAX),
      refused("EndBeforeStartIsRefused", "sort", {"2", "1"}, SYNTAX),
      refused("ZeroIsRefused", "sort", {"0"}, SYNTAX),
      refused("ANegativeStartIsRefused", "sort", {"-1"}, SYNTAX),
      refused("ANonNumberIsRefused", "sort", {"x"}, SYNTAX),
      refused("AZeroEndIsRefused", "sort", {"1", "0"}, SYNTAX),
  });
}

// Key positions are read whole, not cut to 16 bits: a position past 32767
// keys as far as it says, up to the largest a line position holds, and one
// past that is refused. The lines "ab" and "a" differ only from position 2
// on; with equal keys these two lines keep their order.
TEST(Sort, LargeKeyPositions) {
  // The largest line position: 2^64 - 1, or 2^32 - 1 on a 32-bit system.
  // Both end in 5, so the next number differs in its last digit.
  const std::string most = std::to_string(SIZE_MAX);
  std::string pastmost = most;
  ++pastmost.back();
  checkall({
      good("32767KeysAsToday", "sort", {"1", "32767"}, "ab\na\n", "a\nab\n"),
      good("40000IsAPositionNotANegativeNumber", "sort", {"1", "40000"}, "ab\na\n", "a\nab\n"),
      good("65537KeysPastPosition1", "sort", {"1", "65537"}, "ab\na\n", "a\nab\n"),
      good("AnEndOf65537IsNotBelowAStartOf2", "sort", {"2", "65537"}, "xb\nya\n", "ya\nxb\n"),
      refused("AStartOf65537IsPastTheDefaultEnd", "sort", {"65537"}, SYNTAX),
      good("TheLargestPositionIsAnEnd", "sort", {"1", most}, "ab\na\n", "a\nab\n"),
      good("KeysPastEveryLineAreEqual", "sort", {most, most}, "b\na\n", "b\na\n"),
      refused("OnePastTheLargestEndIsRefused", "sort", {"1", pastmost}, SYNTAX),
      refused("OnePastTheLargestStartIsRefused", "sort", {pastmost, pastmost}, SYNTAX),
      refused("ANegativeEndIsRefused", "sort", {"2", "-65537"}, SYNTAX),
  });
}

TEST(Sort, KeyOrder) {
  checkall({
      // LINE_END (10) takes part in the key: ab sorts before abc, and a tab
      // (9) before the LINE_END of ab.
      good("AShorterLineSortsFirst", "sort", {}, "abc\nab\n", "ab\nabc\n"),
      good("ATabSortsBeforeTheLineEnd", "sort", {}, "ab\nab\tx\n", "ab\tx\nab\n"),
      // A line shorter than startpos has an empty key, below every other key.
      good("ALineShorterThanStartHasTheLowestKey", "sort", {"3"}, "xxa\nq\nyyb\n", "q\nxxa\nyyb\n"),
      good("KeysCompareAsByteCodes", "sort", {}, "a\nB\n~\n0\n", "0\nB\na\n~\n"),
      good("ByteCodesAbove127AreUnsigned", "sort", {}, "\xe9\nz\n\x80\n", "z\n\x80\n\xe9\n"),
      // NUL is data and sorts above every byte, 255 included.
      good("NulSortsAboveByte255", "sort", {}, "a\0\nb\na\xff\na\n"s, "a\na\xff\na\0\nb\n"s),
      good("Byte255IsData", "sort", {}, "\xff\xff\n\xff\n", "\xff\n\xff\xff\n"),
      good("ALastLineWithoutLineEndGetsOne", "sort", {}, "b\na", "a\nb\n"),
      good("EmptyInputGivesEmptyOutput", "sort", {}, "", ""),
      good("EmptyLinesSortFirst", "sort", {}, "b\n\na\n\n", "\n\na\nb\n"),
      good("CarriageReturnIsAnOrdinaryCharacter", "sort", {}, "b\r\na\r\n", "a\r\nb\r\n"),
  });
}

TEST(Sort, EqualKeysInOneRun) {
  checkall({
      // The quicksort is not stable: its pivot, the last line, moves first.
      good("ThreeLinesOnTheirFirstCharacter", "sort", {"1", "1"}, "b1\na2\na3\n", "a3\na2\nb1\n"),
      good("AllKeysEqualKeepTheirOrder", "sort", {"1", "1"}, "x3\nx1\nx2\n", "x3\nx1\nx2\n"),
      good("EqualKeysBeyondEveryLineKeepTheirOrder", "sort", {"50"}, "c\na\nb\n", "c\na\nb\n"),
  });
}

// A line of any length comes out whole, and its key is still positions
// startpos..endpos of the whole line.
TEST(Sort, LongLinesComeOutWhole) {
  std::string a = std::string(150, 'a') + "\n";
  std::string b = std::string(99, 'b') + "\n";
  std::string c = std::string(5000, 'c') + "\n";
  std::string z = std::string(120, 'z') + "Y" + std::string(30, 'q') + "\n";
  std::string y = std::string(120, 'z') + "X" + std::string(300, 'p') + "\n";
  checkall({
      good("LongerThan98Characters", "sort", {}, c + b + a, a + b + c),
      good("KeyBeyondPosition100", "sort", {"121", "121"}, z + y, y + z),
      good("ALongLastLineWithoutLineEnd", "sort", {}, c + std::string(200, 'a'),
           std::string(200, 'a') + "\n" + c),
      good("AMegabyteLine", "sort", {}, std::string(1 << 20, 'm') + "\nk\n",
           "k\n" + std::string(1 << 20, 'm') + "\n"),
  });
}

}  // namespace
}  // namespace sorttest
