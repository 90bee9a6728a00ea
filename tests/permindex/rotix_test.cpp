// rotix: one rotation per word start, in word order; words are runs of ASCII
// letters and digits, and every other byte separates them. Lines of any
// length are rotated whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/blackbox.h"
#include "tests/support/run.h"

namespace permindextest {

using namespace testsupport;
namespace {

using namespace std::string_literals;

Case rotix(std::string name, std::string input, std::string want) {
  return good(std::move(name), "rotix", {}, std::move(input), std::move(want));
}

std::vector<Case> words() {
  return {
      rotix("TheQuickFoxGivesThreeRotationsInWordOrder", "the quick fox\n",
            "the quick fox$\nquick fox$the \nfox$the quick \n"),
      rotix("EmptyInputGivesNothing", "", ""),
      rotix("EmptyLineGivesNothing", "\n\n", ""),
      rotix("LineWithoutLettersOrDigitsGivesNothing", "  -- ,.; ! \t\n", ""),
      rotix("LeadingBlanksGoAfterTheMarker", "  ab\n", "ab$  \n"),
      rotix("TrailingBlanksStayBeforeTheMarker", "ab  \n", "ab  $\n"),
      rotix("HyphenSplitsAWord", "co-op\n", "co-op$\nop$co-\n"),
      rotix("DigitsAreWordCharactersAndAPeriodSplits", "x1.y2\n", "x1.y2$\ny2$x1.\n"),
      rotix("UnderscoreSplitsAWord", "a_b\n", "a_b$\nb$a_\n"),
      rotix("TabsSeparateWords", "a\tb\n", "a\tb$\nb$a\t\n"),
      // A '$' of the input is copied like any other character.
      rotix("AMarkInTheInputIsCopied", "a$b\n", "a$b$\nb$a$\n"),
      rotix("EachLineIsRotatedOnItsOwn", "one\n\ntwo three\n",
            "one$\ntwo three$\nthree$two \n"),
      rotix("AnUnterminatedLastLineIsRotated", "last word", "last word$\nword$last \n"),
      // A carriage return is an ordinary non-word character before the line end.
      rotix("CarriageReturnStaysInTheText", "ab cd\r\n", "ab cd\r$\ncd\r$ab \n"),
  };
}

// Bytes 0 and 255, and all codes above 127, are data but never part of a word.
std::vector<Case> bytes() {
  return {
      rotix("NulAndByte255SplitWords", "a\0b\xff"
                                       "c\n"s,
            "a\0b\xff"
            "c$\n"
            "b\xff"
            "c$a\0\n"
            "c$a\0b\xff\n"s),
      rotix("HighBytesAreNeverInAWord", "caf\xe9s\n", "caf\xe9s$\ns$caf\xe9\n"),
      rotix("ALineOfOnlyHighBytesAndNulsGivesNothing", "\x80\xff\0\xe9\n"s, ""),
  };
}

// Lines of more than 99 characters are rotated whole: no word is cut in two.
std::vector<Case> longlines() {
  const std::string dots(97, '.');
  const std::string many = repeat("word ", 60);  // 300 characters, 60 words
  std::string rotations;
  for (int w = 0; w < 60; ++w)
    rotations += many.substr(5 * w) + "$" + many.substr(0, 5 * w) + "\n";
  const std::string huge(100000, 'z');
  // Lines of 4096 bytes and more are rotated from the line itself rather
  // than from a doubled copy, and scanned for words in stretches of 4096
  // bytes: a word that crosses a stretch is still one word.
  const std::string dots4094(4094, '.');
  return {
      rotix("AWordAcrossColumn99IsOneWord", dots + "wordacross\n", "wordacross$" + dots + "\n"),
      rotix("A300CharacterLineGivesOneRotationPerWord", many + "\n", rotations),
      rotix("AWordOf100000CharactersIsOneRotation", huge + " x\n",
            huge + " x$\nx$" + huge + " \n"),
      rotix("ALineOf4096BytesEndingInAWord", dots4094 + "ab\n", "ab$" + dots4094 + "\n"),
      rotix("ALineOf4097BytesEndingInAWord", dots4094 + ".ab\n", "ab$" + dots4094 + ".\n"),
      rotix("AWordAcrossTheFirstStretchIsOneWord", dots4094 + "abcd e\n",
            "abcd e$" + dots4094 + "\ne$" + dots4094 + "abcd \n"),
  };
}

// No arguments of its own: others are collected and ignored, but the command
// line is still scanned.
std::vector<Case> arguments() {
  return {
      good("rotix_IgnoresItsArguments", "rotix", {"x", "--help", "5"}, "a b\n", "a b$\nb$a \n"),
      good("ixlay_IgnoresItsArguments", "ixlay", {"x", "--help", "5"}, "b$a \n",
           std::string(37, ' ') + "a  b\n"),
      refused("rotix_ABadQuoteStopsIt", "rotix", {"\"abc"}, "Command line syntax error"),
      refused("ixlay_ABadQuoteStopsIt", "ixlay", {"\"abc"}, "Command line syntax error"),
  };
}

TEST(Rotix, RotatesEveryLineAtEachWordStart) { checkall(words()); }

TEST(Rotix, TreatsBytes0And255AndHighBytesAsNonWordData) { checkall(bytes()); }

TEST(Rotix, RotatesLongLinesWhole) { checkall(longlines()); }

// A long line is held once, not once per word or doubled: a line of three
// words and 16 MB may raise the peak resident memory by at most three times
// its size over that of a short line. The sanitizer's quarantine, which keeps
// freed memory resident, is turned off so that the program's own holding is
// what is measured.
TEST(Rotix, HoldsALongLineAtMostThreeTimes) {
  constexpr std::size_t SIZE = 16 << 20;
  TempDir dir;
  std::string line = "ab " + std::string(SIZE - 9, 'x') + " cd\n";
  dir.write("long", line);
  dir.write("short", "ab xx cd\n");
  auto peak = [&dir](const std::string& input) {
    RunOptions options;
    options.stdin_file = dir / input;
    options.stdout_file = "/dev/null";
    options.env = {"ASAN_OPTIONS=quarantine_size_mb=0:detect_leaks=1"};
    Result r = run(program("rotix"), {}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.peak_kib;
  };
  long added = peak("long") - peak("short");
  EXPECT_LE(added, static_cast<long>(3 * SIZE / 1024)) << "peak rise in KiB";
}

TEST(RotixAndIxlay, TakeNoArgumentsButScanTheCommandLine) { checkall(arguments()); }

}  // namespace
}  // namespace permindextest
