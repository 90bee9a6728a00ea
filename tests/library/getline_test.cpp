// getline: one line, or a piece of at most maxsize - 1 characters;
// a complete line keeps its LINE_END; false and an empty string at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "library/streams.h"
#include "library/utils.h"

namespace {

using toollib::String;

// Holds one call's result, both the flag and the text, so that a whole sequence of calls can be
// compared as a vector.
struct Piece {
  bool ok;
  std::string text;
  bool operator==(const Piece&) const = default;
};

// Lets a failed comparison print readable pieces. It stands in the same namespace as Piece so that
// gtest finds it by argument lookup.
std::ostream& operator<<(std::ostream& os, const Piece& p) {
  return os << (p.ok ? "true " : "false ") << testing::PrintToString(p.text);
}

// The results of getline on standard input until the first false (and one
// call after it), input read in blocks of readsize bytes.
std::vector<Piece> pieces(const std::string& input, int maxsize = toollib::STRING_CAPACITY,
                          std::size_t readsize = 1 << 16) {
  testsupport::FakeHost h;
  h.input = input;
  h.readsize = readsize;
  toollib::usehost(h);
  toollib::initio();
  std::vector<Piece> out;
  // Starts full of '#' and is never cleared between calls, so text that getline failed to replace
  // or end would show in the pieces.
  String s(std::string(99, '#'));
  int falses = 0;
  // Each true call takes at least one character, so a correct run has at most the input's length,
  // one supplied line end and two falses: n + 3 results. The bound of n + 4 leaves room for that
  // and still ends a run that never reports the end.
  while (falses < 2 && out.size() < input.size() + 4) {
    bool ok = toollib::getline(s, toollib::FD_STDIN, maxsize);
    out.push_back({ok, s.bytes()});
    if (!ok) ++falses;
  }
  return out;
}

TEST(Getline, SplitsA150CharacterLineIntoPiecesOf99And51) {
  std::string line(150, 'a');
  // The letters cycle, so a character lost or repeated at the cut changes the text. The first
  // piece ends with 'u' (98 % 26 = 20) and the second begins with 'v' (99 % 26 = 21).
  for (int k = 0; k < 150; ++k) line[k] = static_cast<char>('a' + k % 26);
  EXPECT_EQ(pieces(line + "\n"),
            (std::vector<Piece>{{true, line.substr(0, 99)},
                                {true, line.substr(99) + "\n"},
                                {false, ""},
                                {false, ""}}));
}

TEST(Getline, ThePieceOf99CharactersHasNoLineEnd) {
  testsupport::FakeHost h;
  h.input = std::string(150, 'a') + "\n";
  toollib::usehost(h);
  toollib::initio();
  String s;
  ASSERT_TRUE(toollib::getline(s, toollib::FD_STDIN, toollib::STRING_CAPACITY));
  EXPECT_EQ(toollib::length(s), 99);
  // Positions count from 1, so a full piece fills 1 to 99 and STRING_END takes position 100.
  EXPECT_EQ(s[99], 'a');
  EXPECT_EQ(s[100], toollib::STRING_END);
  ASSERT_TRUE(toollib::getline(s, toollib::FD_STDIN, toollib::STRING_CAPACITY));
  // The 51 characters left over and their LINE_END.
  EXPECT_EQ(toollib::length(s), 52);
  EXPECT_EQ(s[52], toollib::LINE_END);
  EXPECT_FALSE(toollib::getline(s, toollib::FD_STDIN, toollib::STRING_CAPACITY));
  // The call that returns false also empties the string; the 52 characters of the last piece must
  // not remain.
  EXPECT_EQ(s[1], toollib::STRING_END);
}

// Each want list ends with two false pieces, because the helper calls once more after the first
// false.
struct Case {
  std::string_view name;
  std::string input;
  int maxsize;
  std::vector<Piece> want;
};

std::vector<Case> cases() {
  // These lengths sit at the limit for maxsize 100, which allows 99 characters. With 98, the
  // LINE_END is the 99th and fits; with 99, it is left for a call of its own. 198 fills two pieces
  // exactly and again leaves the LINE_END alone.
  const std::string a98(98, 'a'), a99(99, 'a'), a198(198, 'a');
  return {
      {"empty input", "", 100, {{false, ""}, {false, ""}}},
      {"empty line", "\n", 100, {{true, "\n"}, {false, ""}, {false, ""}}},
      {"two lines", "ab\ncd\n", 100, {{true, "ab\n"}, {true, "cd\n"}, {false, ""}, {false, ""}}},
      {"last line without terminator", "ab", 100, {{true, "ab\n"}, {false, ""}, {false, ""}}},
      {"98 characters and LINE_END fit one call", a98 + "\n", 100,
       {{true, a98 + "\n"}, {false, ""}, {false, ""}}},
      {"99 characters: LINE_END comes alone", a99 + "\n", 100,
       {{true, a99}, {true, "\n"}, {false, ""}, {false, ""}}},
      {"198 characters: two full pieces then LINE_END", a198 + "\n", 100,
       {{true, a99}, {true, a99}, {true, "\n"}, {false, ""}, {false, ""}}},
      {"99 characters unterminated", a99, 100, {{true, a99}, {true, "\n"}, {false, ""}, {false, ""}}},
      {"maxsize 2 gives one character at a time", "ab\n", 2,
       {{true, "a"}, {true, "b"}, {true, "\n"}, {false, ""}, {false, ""}}},
      {"maxsize 4", "abcdefg\n", 4,
       {{true, "abc"}, {true, "def"}, {true, "g\n"}, {false, ""}, {false, ""}}},
      {"bytes 0, 255, CR and 26 are kept", std::string("\0\xff\r\x1a\n", 5), 100,
       {{true, std::string("\0\xff\r\x1a\n", 5)}, {false, ""}, {false, ""}}},
  };
}

TEST(Getline, ReturnsLinesAndPiecesThenFalseWithAnEmptyString) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // maxsize comes from the case, so the limit tested is the argument and not the capacity of the
    // string.
    EXPECT_EQ(pieces(c.input, c.maxsize), c.want);
  }
}

TEST(Getline, BlockBoundariesDoNotShowInThePieces) {
  // 99, 100 and 101 put the block edge just at or beside the end of a full piece. A size of 1
  // makes nearly every piece span several blocks.
  for (std::size_t readsize : {1, 2, 3, 50, 99, 100, 101}) {
    for (const Case& c : cases()) {
      SCOPED_TRACE(testing::Message() << c.name << ", readsize " << readsize);
      EXPECT_EQ(pieces(c.input, c.maxsize, readsize), c.want);
    }
  }
}

// A NUL byte reads as NUL_MARK, so it does not end the string getline fills.
TEST(Getline, ANulByteDoesNotEndTheString) {
  testsupport::FakeHost h;
  // The length is given because the literal would otherwise stop at the zero byte.
  h.input = std::string("a\0b\n", 4);
  toollib::usehost(h);
  toollib::initio();
  String s;
  ASSERT_TRUE(toollib::getline(s, toollib::FD_STDIN, toollib::STRING_CAPACITY));
  // The NUL counts as a character: 'a', NUL_MARK, 'b' and LINE_END make 4.
  EXPECT_EQ(toollib::length(s), 4);
  EXPECT_EQ(s[2], toollib::NUL_MARK);
  EXPECT_EQ(s[3], 'b');
}

TEST(Getline, GoesOnWhereGetcLeftOff) {
  testsupport::FakeHost h;
  h.input = "abc\nde\n";
  toollib::usehost(h);
  toollib::initio();
  toollib::Char c = 0;
  // Takes the 'a', so getline must return only the rest of that line and leave the next one for
  // getc.
  toollib::getc(c);
  String s;
  ASSERT_TRUE(toollib::getline(s, toollib::FD_STDIN, toollib::STRING_CAPACITY));
  EXPECT_EQ(s.bytes(), "bc\n");
  EXPECT_EQ(toollib::getc(c), 'd');
}

TEST(Getline, OnADescriptorNotOpenForReadingIsFalse) {
  testsupport::FakeHost h;
  h.input = "abc\n";
  toollib::usehost(h);
  toollib::initio();
  for (int fd : {0, toollib::FD_STDOUT, toollib::FD_STDERR, 4, 11}) {
    // Starts with text, so the check of s[1] shows that the string is emptied even though nothing
    // could be read.
    String s("junk");
    EXPECT_FALSE(toollib::getline(s, fd, toollib::STRING_CAPACITY)) << fd;
    EXPECT_EQ(s[1], toollib::STRING_END) << fd;
  }
}

}  // namespace
