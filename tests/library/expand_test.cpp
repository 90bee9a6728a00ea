// Wildcard expansion: a word holding an
// unquoted, unescaped "*" or "?" is replaced by the names of the matching
// regular files of the current directory, in ascending order among
// themselves, between the arguments before and after it. Only names that
// split at a single dot into 1..8 name and 0..3 type characters are seen;
// letters match regardless of case; the argument is spelled as in the
// directory; a disk letter matches nothing on this host.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"
#include "library/cmdline.h"

namespace {

using libtest::Outcome;
using Args = std::vector<std::string>;

// A directory, listed in this (unsorted) order, with names that fit 8.3 and
// names that do not.
const std::vector<std::string> DIRECTORY = {
    "readme.md", "beta.txt",  "alpha.txt", "Gamma.C",      "delta",     "a.b.c",
    ".hidden",   "toolongname.txt", "x.abcd", "abcdefgh.txt", "abcdefghi", "B.X",
    "a.x",       "a",         "ab.xy",     "trail.",       "abc",       "aXc.t",
    "ac",
};

Outcome expand(const std::string& command, const std::vector<std::string>& dir = DIRECTORY) {
  testsupport::FakeHost h;
  h.command = command;
  for (const std::string& name : dir) h.files[name] = "";
  h.order = dir;
  Outcome o = libtest::scan(h);
  EXPECT_EQ(h.err, "") << command;
  return o;
}

struct Case {
  std::string_view pattern;
  Args want;
};

TEST(Expand, MatchesTheFilesOfEachPattern) {
  const Args all = {"B.X", "Gamma.C", "a",   "a.x",      "aXc.t",     "ab.xy",     "abc",
                    "abcdefgh.txt", "ac", "alpha.txt", "beta.txt", "delta", "readme.md", "trail."};
  const Case cases[] = {
      {"*", all},
      {"*.*", all},
      {"*.", all},  // the word ends after the dot: any type
      {"????????", all},
      {"*.txt", {"abcdefgh.txt", "alpha.txt", "beta.txt"}},
      {"*.TXT", {"abcdefgh.txt", "alpha.txt", "beta.txt"}},
      {"*.t?t", {"abcdefgh.txt", "alpha.txt", "beta.txt"}},
      {"*.t", {"aXc.t"}},
      {"*.c", {"Gamma.C"}},
      {"gamma.*", {"Gamma.C"}},
      {"GAMMA.?", {"Gamma.C"}},
      {"*.md", {"readme.md"}},
      {"a*", {"a", "a.x", "aXc.t", "ab.xy", "abc", "abcdefgh.txt", "ac", "alpha.txt"}},
      {"A*", {"a", "a.x", "aXc.t", "ab.xy", "abc", "abcdefgh.txt", "ac", "alpha.txt"}},
      {"a.*", {"a", "a.x"}},
      {"a.?", {"a", "a.x"}},
      {"a?", {"a", "a.x", "ab.xy", "ac"}},
      {"a?c", {"aXc.t", "abc"}},
      {"?", {"B.X", "a", "a.x"}},
      {"??.*", {"B.X", "a", "a.x", "ab.xy", "ac"}},
      {".x*", {"B.X", "a.x", "ab.xy"}},
      {".?", {"B.X", "Gamma.C", "a", "a.x", "aXc.t", "abc", "ac", "delta", "trail."}},
      {".*", all},
      {"abcdefg?.*", {"abcdefgh.txt"}},
      {"abcdefg*", {"abcdefgh.txt"}},
      {"d?lta", {"delta"}},
      {"trail*", {"trail."}},
      {"*.zzz", {}},
      {"q*", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    Outcome o = expand(std::string(c.pattern));
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.args, c.want);
  }
}

TEST(Expand, NamesThatDoNotSplitIntoEightAndThreeAreNeverSeen) {
  for (std::string_view pattern : {"*", "*.*", "a*.*", "*.c", "t*", "x.*", ".h*", "*.abc", "abcdefg?"}) {
    SCOPED_TRACE(pattern);
    Outcome o = expand(std::string(pattern));
    for (const char* unseen : {"a.b.c", ".hidden", "toolongname.txt", "x.abcd", "abcdefghi"})
      EXPECT_EQ(std::count(o.args.begin(), o.args.end(), unseen), 0) << unseen;
  }
}

TEST(Expand, NamesComeInAscendingOrderBetweenTheArgumentsBeforeAndAfter) {
  Outcome o = expand("first * last", {"c", "a", "b"});
  EXPECT_EQ(o.args, (Args{"first", "a", "b", "c", "last"}));
}

TEST(Expand, TheOrderDoesNotDependOnTheDirectoryOrder) {
  std::vector<std::string> dir = {"d.x", "b.x", "a.x", "c.x", "e.x"};
  std::sort(dir.begin(), dir.end());
  do {
    EXPECT_EQ(expand("*.x", dir).args, (Args{"a.x", "b.x", "c.x", "d.x", "e.x"}));
  } while (std::next_permutation(dir.begin(), dir.end()));
}

// The names of one pattern are sorted among themselves only: they all come
// after the arguments that precede the pattern, even greater ones.
TEST(Expand, EachPatternIsSortedOnItsOwn) {
  const std::vector<std::string> dir = {"xb", "xa", "ab", "aa"};
  EXPECT_EQ(expand("x* a*", dir).args, (Args{"xa", "xb", "aa", "ab"}));
  EXPECT_EQ(expand("zzz a*", dir).args, (Args{"zzz", "aa", "ab"}));
  EXPECT_EQ(expand("a* m x* n", dir).args, (Args{"aa", "ab", "m", "xa", "xb", "n"}));
  EXPECT_EQ(expand("a* a*", dir).args, (Args{"aa", "ab", "aa", "ab"}));
}

// Order on the names produced: character codes, so
// capitals first, a prefix before a longer name, bytes above 127 last.
TEST(Expand, OrdersByCharacterCodes) {
  EXPECT_EQ(expand("*", {"ab", "AB", "Ab", "aB"}).args, (Args{"AB", "Ab", "aB", "ab"}));
  EXPECT_EQ(expand("ab*", {"abc", "ab.x", "ab", "abc.d"}).args,
            (Args{"ab", "ab.x", "abc", "abc.d"}));
  EXPECT_EQ(expand("*.txt", {"z.txt", "\xe9.txt", "A.txt"}).args,
            (Args{"A.txt", "z.txt", "\xe9.txt"}));
}

// Only the ASCII letters are folded; other bytes match only themselves.
TEST(Expand, BytesAbove127MatchOnlyThemselves) {
  const std::vector<std::string> dir = {"\xe9t\xe9.txt", "\xc9t\xc9.txt", "ete.txt"};
  EXPECT_EQ(expand("\xe9*", dir).args, Args{"\xe9t\xe9.txt"});
  EXPECT_EQ(expand("\xc9*", dir).args, Args{"\xc9t\xc9.txt"});
  EXPECT_EQ(expand("?t?.txt", dir).args, (Args{"ete.txt", "\xc9t\xc9.txt", "\xe9t\xe9.txt"}));
}

// The argument is the name as spelled in the directory.
TEST(Expand, TheArgumentIsSpelledAsInTheDirectory) {
  EXPECT_EQ(expand("readme.*", {"README.TXT"}).args, Args{"README.TXT"});
  EXPECT_EQ(expand("ReAdMe.T?T", {"readme.txt"}).args, Args{"readme.txt"});
}

TEST(Expand, APatternMatchingNothingAddsNothingAndSaysNothing) {
  EXPECT_EQ(expand("*.zzz").args, Args{});
  EXPECT_EQ(expand("before *.zzz after").args, (Args{"before", "after"}));
  EXPECT_EQ(expand("*", {}).args, Args{});
}

TEST(Expand, ADiskLetterMatchesNothingOnThisHost) {
  for (std::string_view command : {"a:*", "A:*", "z:*.txt", "Z:?", "c:.*", "before a:* after"}) {
    SCOPED_TRACE(command);
    Outcome o = expand(std::string(command));
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.args, command == "before a:* after" ? (Args{"before", "after"}) : Args{});
  }
}

TEST(Expand, QuotedOrEscapedWildcardsAreNotExpanded) {
  const Case cases[] = {
      {"\\*", {"*"}},
      {"\\*.txt", {"*.txt"}},
      {"\"*.txt\"", {"*.txt"}},
      {"'*'.txt", {"*.txt"}},
      {"\\?", {"?"}},
      {"a\\?c", {"a?c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(expand(std::string(c.pattern)).args, c.want);
  }
}

// A quoted part joins the word; an unquoted wildcard after it still makes
// the word a pattern.
TEST(Expand, AWordWithAQuotedPartAndAnUnquotedWildcardIsAPattern) {
  EXPECT_EQ(expand("\"a\"*").args, expand("a*").args);
}

struct FaultCase {
  std::string_view pattern;
  std::string_view message;
};

TEST(Expand, MalformedPatternsStopWithTheirMessage) {
  const FaultCase cases[] = {
      {"abcdefghi*", toollib::MSG_FILENAME},
      {"abcdefgh?", toollib::MSG_FILENAME},
      {"abcdefgh*", toollib::MSG_FILENAME},  // the star would be a ninth position
      {"a*b", toollib::MSG_FILENAME},
      {"*a.txt", toollib::MSG_FILENAME},
      {"A:abcdefgh?", toollib::MSG_FILENAME},
      {"*.abcd*", toollib::MSG_FILETYPE},
      {"*.abc*", toollib::MSG_FILETYPE},  // the star would be a fourth position
      {"*.*x", toollib::MSG_FILETYPE},
      {"*.????", toollib::MSG_FILETYPE},
      {"1:*", toollib::MSG_DISK_LETTER},
      {"9:a?", toollib::MSG_DISK_LETTER},
      {"?:a", toollib::MSG_DISK_LETTER},
      {"_:*", toollib::MSG_DISK_LETTER},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.pattern);
    testsupport::FakeHost h;
    h.command = "before " + std::string(c.pattern) + " after";
    for (const std::string& name : DIRECTORY) h.files[name] = "";
    Outcome o = libtest::scan(h);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(h.err, std::string(c.message) + "\n");
  }
}

// The largest well-formed parts are accepted.
TEST(Expand, EightNamePositionsAndThreeTypePositionsAreAccepted) {
  for (std::string_view pattern : {"abcdefg?", "????????.???", "abcdefg*.ab*", "*.ab?", "a:abcdefg?.??*"}) {
    SCOPED_TRACE(pattern);
    EXPECT_EQ(expand(std::string(pattern)).status, 0);
  }
}

}  // namespace
