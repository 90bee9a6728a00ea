// ixlay: each line laid out on 79 columns, the text after the first '$' ending
// in column 39 (wrapping from column 1 to 79), the text before it starting in
// column 41 (wrapping from 79 to 1), later characters replacing earlier ones,
// trailing blanks never written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/blackbox.h"

namespace permindextest {

using namespace testsupport;
namespace {

using namespace std::string_literals;

Case ixlay(std::string name, std::string input, std::string want) {
  return good(std::move(name), "ixlay", {}, std::move(input), std::move(want));
}

std::string blanks(std::size_t n) { return std::string(n, ' '); }

// The sorted rotations of 'the quick fox', with their exact columns.
std::vector<Case> example() {
  return {
      ixlay("FoxHasTheQuickInColumns30To38", "fox$the quick \n", blanks(29) + "the quick  fox\n"),
      ixlay("QuickHasTheInColumns36To38", "quick fox$the \n", blanks(35) + "the  quick fox\n"),
      ixlay("TheStartsInColumn41", "the quick fox$\n", blanks(40) + "the quick fox\n"),
      ixlay("TheThreeInOneRun", "fox$the quick \nquick fox$the \nthe quick fox$\n",
            blanks(29) + "the quick  fox\n" + blanks(35) + "the  quick fox\n" + blanks(40) +
                "the quick fox\n"),
  };
}

std::vector<Case> marker() {
  return {
      ixlay("MarkerFirstEndsTheTextInColumn39", "$the\n", blanks(36) + "the\n"),
      ixlay("NoMarkerEndsTheWholeLineInColumn39", "abc\n", blanks(36) + "abc\n"),
      ixlay("TheFirstOfTwoMarkersSplits", "a$b$c\n", blanks(36) + "b$c a\n"),
      ixlay("EmptyLineGivesAnEmptyLine", "\n", "\n"),
      ixlay("BlanksAndAMarkerGiveAnEmptyLine", "  $  \n", "\n"),
      ixlay("EmptyInputGivesNothing", "", ""),
      // Blanks at either end of either part are never written as trailing blanks.
      ixlay("TrailingBlanksAreNotWritten", "fox   $\n", blanks(40) + "fox\n"),
      ixlay("BlanksAfterTheMarkerLeaveTheGap", "the$   \n", blanks(40) + "the\n"),
      ixlay("AnUnterminatedLastLineLosesNothing", "fox$the", blanks(36) + "the fox\n"),
      ixlay("LinesKeepTheirOrder", "b$\na$\n", blanks(40) + "b\n" + blanks(40) + "a\n"),
  };
}

// Each character takes one column, whatever it is.
std::vector<Case> bytes() {
  return {
      ixlay("NulAndByte255TakeOneColumnEach", "b\xff$a\0\n"s, blanks(37) + "a\0 b\xff\n"s),
      ixlay("ATabTakesOneColumn", "b$a\t\n", blanks(37) + "a\t b\n"),
      ixlay("ACarriageReturnTakesOneColumn", "b\r$a\n", blanks(38) + "a b\r\n"),
  };
}

// Text that does not fit on its side continues at the other end of the ring.
std::vector<Case> wraps() {
  const std::string before = "A" + std::string(38, 'b') + "CD";  // 41 characters
  const std::string after = "XY" + std::string(39, 'z');         // 41 characters
  return {
      // The 40th character of the text before the marker goes to column 1.
      ixlay("BeforeTheMarkerWrapsFrom79To1", before + "$\n",
            "CD" + blanks(38) + "A" + std::string(38, 'b') + "\n"),
      // The 40th character from the end of the text after it goes to column 79.
      ixlay("AfterTheMarkerWrapsFrom1To79", "$" + after + "\n",
            std::string(39, 'z') + blanks(38) + "XY\n"),
      // The text before the marker is placed second and replaces what is there.
      ixlay("TheTextBeforeTheMarkerOverwritesTheTextAfterIt",
            std::string(45, 'B') + "$" + std::string(39, 'z') + "\n",
            std::string(6, 'B') + std::string(33, 'z') + " " + std::string(39, 'B') + "\n"),
      ixlay("ExactlyFullSidesDoNotWrap",
            std::string(39, 'w') + "$" + std::string(39, 'a') + "\n",
            std::string(39, 'a') + " " + std::string(39, 'w') + "\n"),
  };
}

// A line longer than 99 characters is laid out whole as one output line: every
// character is placed, the ring overwriting itself, and none is dropped.
std::vector<Case> longlines() {
  const std::string w158(158, 'w');  // twice round the ring, back at column 41
  return {
      ixlay("ALongTextBeforeTheMarkerGoesRoundTwice", w158 + "XYZ$\n",
            std::string(40, 'w') + "XYZ" + std::string(36, 'w') + "\n"),
      // Right to left, the first characters after the marker are placed last.
      ixlay("ALongTextAfterTheMarkerGoesRoundTwice", "$XYZ" + w158 + "\n",
            std::string(36, 'w') + "XYZ" + std::string(40, 'w') + "\n"),
      ixlay("A100000CharacterLineIsOneOutputLine", "end$" + std::string(100000, 'q') + "\n",
            std::string(40, 'q') + "end" + std::string(36, 'q') + "\n"),
  };
}

TEST(Ixlay, LaysOutTheQuickFoxExample) { checkall(example()); }

TEST(Ixlay, SplitsAtTheFirstMarkerAndDropsTrailingBlanks) { checkall(marker()); }

TEST(Ixlay, GivesEveryByteOneColumn) { checkall(bytes()); }

TEST(Ixlay, WrapsBothSidesRoundTheRing) { checkall(wraps()); }

TEST(Ixlay, LaysOutLongLinesWhole) { checkall(longlines()); }

}  // namespace
}  // namespace permindextest
