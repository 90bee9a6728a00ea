// Wildcard expansion on this host: a word with an unquoted "*" or "?" becomes
// the names of the regular files in the current directory whose name splits
// at a single dot into 1 to 8 and 0 to 3 characters and fits the pattern,
// letters compared regardless of case. The names are spelled as in the
// directory and stand in ascending byte order among themselves, where the
// pattern stood.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/blackbox.h"
#include "tests/support/run.h"

namespace counterstest {

using namespace testsupport;
namespace {

namespace fs = std::filesystem;

// A directory holding 8.3-shaped files, files of other shapes, and
// directories, created in an order unrelated to the sorted one.
class Wildcards : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name :
         {"zz.c", "noext", "a.txt", "Mixed.Md", "B.TXT", "trail.", "abcdefgh.abc"})
      dir.write(name, "x\n");
    // Not 8.3-shaped: no name, a nine-character name, a four-character type, two dots.
    for (const char* name : {".hidden", "ninechars", "abc.defg", "x.y.z", "toolongname.txt"})
      dir.write(name, "x\n");
    // Directories are never listed, whatever their name.
    fs::create_directory(dir / "dir.txt");
    fs::create_directory(dir / "sub");
  }

  Result parrox(const std::vector<std::string>& args) {
    return run(program("parrox"), args, "", dir.path());
  }

  TempDir dir;
};

// Each row: the arguments and what parrox prints for them in that directory.
struct Row {
  std::string name;
  std::vector<std::string> args;
  std::string want;
};

TEST_F(Wildcards, ExpandToTheMatchingRegularFiles) {
  const std::vector<Row> rows = {
      {"StarListsEvery8Dot3RegularFileInAscendingOrder",
       {"*"},
       "B.TXT Mixed.Md a.txt abcdefgh.abc noext trail. zz.c\n"},
      {"StarDotStarIsTheSame", {"*.*"}, "B.TXT Mixed.Md a.txt abcdefgh.abc noext trail. zz.c\n"},
      {"TypeMatchesRegardlessOfCase", {"*.txt"}, "B.TXT a.txt\n"},
      {"CapitalPatternMatchesSmallLetters", {"*.TXT"}, "B.TXT a.txt\n"},
      {"NameMatchesRegardlessOfCase", {"mix*"}, "Mixed.Md\n"},
      {"QuestionMarkMatchesOnePosition", {"z?.c"}, "zz.c\n"},
      {"QuestionMarksInTheType", {"b.t?t", "A.?X?"}, "B.TXT a.txt\n"},
      {"LeadingDotMatchesAnyName", {".t*"}, "B.TXT a.txt\n"},
      {"NameWithoutTypeMatchesAnyType", {"a*"}, "a.txt abcdefgh.abc\n"},
      {"QuestionMarkInANameWithoutType", {"no?xt"}, "noext\n"},
      {"FullEightAndThreePositions", {"abcdefg?.ab?"}, "abcdefgh.abc\n"},
      // The pattern's names stand where it stood, after the arguments before
      // it even when those sort later, and before the ones after it.
      {"NamesStandWhereThePatternStood", {"zzz", "*.txt", "aaa"}, "zzz B.TXT a.txt aaa\n"},
      {"EachPatternExpandsOnItsOwn", {"*.txt", "*.txt"}, "B.TXT a.txt B.TXT a.txt\n"},
      // A pattern that matches nothing adds nothing, and gives no message.
      {"NoMatchAddsNothing", {"before", "q*", "after"}, "before after\n"},
      {"OnlyANoMatchWritesNothing", {"q*"}, ""},
      {"DirectoriesAreNeverListed", {"sub*", "dir.*"}, ""},
      {"FilesOfOtherShapesAreNeverListed", {"nine*", "abc.d*", "x.*", ".h*", "toolong*"}, ""},
      // An escaped or quoted wildcard is an ordinary character.
      {"EscapedStarStaysAStar", {"\\*"}, "*\n"},
      {"QuotedStarStaysAStar", {"'*'", "\"*.txt\""}, "* *.txt\n"},
      {"PartlyQuotedWordIsStillAPattern", {"'a'*"}, "a.txt abcdefgh.abc\n"},
      {"DiskLetterMatchesNothingHere", {"a:*", "C:*.txt"}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Result r = parrox(row.args);
    EXPECT_EQ(r.out, row.want);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

TEST_F(Wildcards, CountersExpandTheirArgumentsToo) {
  // A counter ignores its arguments, but a bad pattern among them still stops it.
  Result r = run(program("rowtally"), {"abcdefghi*"}, "a\n", dir.path());
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Invalid command line filename\n");
  EXPECT_EQ(r.status, 1);
}

// "f001", "f002", ...: names whose byte order is their numeric order.
std::string numbered(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "f%03d", i);
  return name;
}

TEST(WildcardLimit, ThreeHundredExpandedNamesAreAccepted) {
  TempDir dir;
  std::string want;
  for (int i = 1; i <= 300; ++i) {
    std::string name = numbered(i);
    dir.write(name, "");
    want += (want.empty() ? "" : " ") + name;
  }
  Result r = run(program("parrox"), {"f*"}, "", dir.path());
  EXPECT_EQ(r.out, want + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(WildcardLimit, TheThreeHundredAndFirstArgumentFromAnExpansionIsRefused) {
  TempDir dir;
  for (int i = 1; i <= 300; ++i) dir.write(numbered(i), "");
  Result r = run(program("parrox"), {"x", "f*"}, "", dir.path());
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Too many arguments\n");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace counterstest
