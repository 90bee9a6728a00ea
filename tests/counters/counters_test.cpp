// termtally, rowtally and glyphtally: the documented examples, the bytes that
// are ordinary data on this host, and counts beyond 16 bits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/blackbox.h"

namespace counterstest {

using namespace testsupport;
namespace {

using namespace std::string_literals;

// The three-line example: "one two<TAB>three", an empty line, "four".
const std::string three_lines = "one two\tthree\n\nfour\n";

std::vector<Case> examples() {
  return {
      // Show that empty input still gives a count: the digit 0 and a line end.
      good("termtally_EmptyInputCountsZero", "termtally", {}, "", "0\n"),
      good("rowtally_EmptyInputCountsZero", "rowtally", {}, "", "0\n"),
      good("glyphtally_EmptyInputCountsZero", "glyphtally", {}, "", "0\n"),

      good("termtally_ThreeLineExampleHasFourWords", "termtally", {}, three_lines, "4\n"),
      good("rowtally_ThreeLineExampleHasThreeLines", "rowtally", {}, three_lines, "3\n"),
      // 17 characters, the blank and the tab included, and 3 line ends.
      good("glyphtally_ThreeLineExampleHasTwentyCharacters", "glyphtally", {}, three_lines, "20\n"),

      // Show that a last line without a terminator still counts, with its line end.
      good("rowtally_UnterminatedLineCounts", "rowtally", {}, "ab", "1\n"),
      good("glyphtally_UnterminatedLineGetsItsLineEnd", "glyphtally", {}, "ab", "3\n"),
      good("termtally_UnterminatedLastWordCounts", "termtally", {}, "ab cd", "2\n"),
      good("rowtally_OnlyTheLastLineUnterminated", "rowtally", {}, "a\nb\nc", "3\n"),
      good("rowtally_EmptyLinesCount", "rowtally", {}, "\n\n\n", "3\n"),

      good("termtally_BlanksAndTabsAreNoWord", "termtally", {}, " \t  \t\n\t\n", "0\n"),
      good("termtally_RunsOfSeparatorsSplitOnce", "termtally", {}, "  a \t\t b\n\n\nc  ", "3\n"),
      // Only blank, tab and line end separate words: a form feed does not.
      good("termtally_FormFeedDoesNotSplitAWord", "termtally", {}, "a\fb\n", "1\n"),
      good("termtally_VerticalTabDoesNotSplitAWord", "termtally", {}, "a\vb c\n", "2\n"),

      // Show that the counters never look at their arguments, not even a file name.
      good("termtally_IgnoresItsArguments", "termtally", {"three_lines.txt", "x", "--help"},
           "a b\n", "2\n"),
      good("rowtally_IgnoresItsArguments", "rowtally", {"-l", "nofile"}, "a\nb\n", "2\n"),
      good("glyphtally_IgnoresItsArguments", "glyphtally", {"-c", "nofile"}, "abc", "4\n"),
  };
}

// Bytes 0 and 255 are data; CR and 26 are ordinary characters on this host.
std::vector<Case> bytes() {
  return {
      good("glyphtally_NulIsOneCharacter", "glyphtally", {}, "a\0b\n"s, "4\n"),
      good("glyphtally_Byte255IsOneCharacter", "glyphtally", {},
           "a\xff"
           "b\n",
           "4\n"),
      good("glyphtally_Byte255FirstDoesNotEndInput", "glyphtally", {}, "\xff\n\xff\n", "4\n"),
      good("glyphtally_CrIsOneCharacter", "glyphtally", {}, "a\r\nb\r\n", "6\n"),
      good("glyphtally_Byte26DoesNotEndText", "glyphtally", {},
           "a\x1a"
           "b\nmore\n",
           "9\n"),
      good("glyphtally_OnlyNulsAndByte255", "glyphtally", {}, "\0\0\xff\xff"s, "5\n"),
      good(
          "glyphtally_EveryByteValueOnce", "glyphtally", {},
          [] {
            std::string all;
            for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
            return all;
          }(),
          "257\n"),  // 256 bytes, one of them LF, and the LINE_END after the unterminated rest

      good("termtally_NulByte255CrAnd26AreWords", "termtally", {}, "\0 \xff \r \x1a\n"s, "4\n"),
      good("termtally_NulByte255CrAnd26StayInsideWords", "termtally", {},
           "a\0b c\xff"
           "d e\rf g\x1ah\n"s,
           "4\n"),
      good("termtally_CrLfLinesSplitAtTheLf", "termtally", {}, "one\r\ntwo\r\n", "2\n"),

      good("rowtally_CrIsNoLineEnd", "rowtally", {}, "a\rb\rc\n", "1\n"),
      good("rowtally_Byte255DoesNotEndInput", "rowtally", {}, "\xff\n\xff\n\xff\n", "3\n"),
      good("rowtally_NulDoesNotEndInput", "rowtally", {}, "\0\n\0\n"s, "2\n"),
      good("rowtally_Byte26DoesNotEndText", "rowtally", {}, "\x1a\nafter\n", "2\n"),
  };
}

// Counts above 32767 and 65535 are printed exactly (the count is 64-bit).
std::vector<Case> large() {
  return {
      good("rowtally_Counts32768Lines", "rowtally", {}, repeat("\n", 32768), "32768\n"),
      good("rowtally_Counts65536Lines", "rowtally", {}, repeat("x\n", 65536), "65536\n"),
      good("rowtally_Counts100001Lines", "rowtally", {}, repeat("line\n", 100001), "100001\n"),
      good("glyphtally_Counts32768Characters", "glyphtally", {}, repeat("x", 32767), "32768\n"),
      good("glyphtally_Counts70001Characters", "glyphtally", {}, repeat("x", 70000), "70001\n"),
      good("glyphtally_CountsAMegabyteAndALineEnd", "glyphtally", {}, repeat("\xff", 1 << 20),
           "1048577\n"),
      good("termtally_Counts32768Words", "termtally", {}, repeat("w ", 32768), "32768\n"),
      good("termtally_Counts70000Words", "termtally", {}, repeat("word\t", 70000), "70000\n"),
      // A word longer than any buffer is still one word.
      good("termtally_AWordOf300000CharactersIsOne", "termtally", {}, repeat("z", 300000) + "\n",
           "1\n"),
  };
}

TEST(Counters, GiveTheDocumentedExamples) { checkall(examples()); }

TEST(Counters, CountBytes0And255CrAnd26AsData) { checkall(bytes()); }

TEST(Counters, PrintCountsBeyond16BitsExactly) { checkall(large()); }

}  // namespace
}  // namespace counterstest
