// find against the host's grep, as an independent check: random patterns,
// translated from their compiled code into grep's basic regular
// expressions, must select the same lines of a random file with the same
// numbers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/run.h"
#include "tools/find/match.h"
#include "tools/find/pattern.h"

namespace {

using toollib::String;

// A bracket expression for the members: ']' cannot be one here, '^' must
// not come first and '-' goes last.
std::string bracket(const String& pat, int n, bool negated) {
  std::set<char> members;
  for (int k = n + 1; k <= n + pat[n]; ++k) members.insert(static_cast<char>(pat[k]));
  std::string plain;
  for (char m : members)
    if (m != '^' && m != '-') plain += m;
  if (members.count('^')) plain += '^';
  if (members.count('-')) plain += '-';
  if (plain == "^") return negated ? "[^^]" : "\\^";
  return std::string(negated ? "[^" : "[") + plain + "]";
}

// The code in grep's syntax; empty when it has no counterpart there (a class
// without members, which never matches).
std::string translate(const String& pat) {
  std::string re;
  bool repeated = false;
  for (int j = 1; pat[j] != toollib::STRING_END; j += findtool::patsize(pat, j)) {
    switch (pat[j]) {
      case findtool::PAT_LITERAL: {
        char c = static_cast<char>(pat[j + 1]);
        if (std::string(".[]*^$\\").find(c) != std::string::npos) re += '\\';
        re += c;
        break;
      }
      case findtool::PAT_AT_START:
        re += '^';
        break;
      case findtool::PAT_AT_END:
        re += '$';
        break;
      case findtool::PAT_WILDCARD:
        re += '.';
        break;
      case findtool::PAT_SET:
        if (pat[j + 1] == 0) return "";
        re += bracket(pat, j + 1, false);
        break;
      case findtool::PAT_NOT_SET:
        re += pat[j + 1] == 0 ? "." : bracket(pat, j + 1, true);
        break;
      case findtool::PAT_REPEAT:
        repeated = true;  // the repeated element follows, then its star
        continue;
    }
    if (repeated) re += '*';
    repeated = false;
  }
  return re;
}

// find's numbers without their leading blanks, as grep -n writes them.
std::string unpadded(const std::string& out) {
  std::string s;
  bool linestart = true;
  for (char c : out) {
    if (linestart && c == ' ') continue;
    s += c;
    linestart = c == '\n';
  }
  return s;
}

TEST(AgainstGrep, SelectsTheSameLines) {
  const std::filesystem::path grep = "/usr/bin/grep";
  if (!std::filesystem::exists(grep)) GTEST_SKIP() << "no grep on this host";
  setenv("LC_ALL", "C", 1);
  testsupport::TempDir dir;
  std::mt19937 rng(2026);
  auto pick = [&](const std::string& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
  };
  std::string text;
  for (int k = 0; k < 60; ++k) {
    std::size_t n = std::uniform_int_distribution<std::size_t>(0, 14)(rng);
    for (std::size_t i = 0; i < n; ++i) text += pick("aabbc-^*$%[] ");
    text += '\n';
  }
  dir.write("text", text);
  int compared = 0;
  for (int k = 0; k < 300; ++k) {
    std::string p;
    std::size_t n = std::uniform_int_distribution<std::size_t>(1, 7)(rng);
    for (std::size_t i = 0; i < n; ++i) p += pick("abc?*[]^-%$");
    String pat;
    if (!findtool::buildpat(String(p), pat)) continue;
    std::string re = translate(pat);
    if (re.empty()) continue;
    SCOPED_TRACE("pattern " + p + ", grep " + re);
    auto ours =
        testsupport::run(testsupport::program("find"), {"\"" + p + "\"", "text"}, "", dir.path());
    auto theirs = testsupport::run(grep, {"-n", "-e", re, "text"}, "", dir.path());
    ASSERT_EQ(ours.status, 0) << ours.err;
    ASSERT_LE(theirs.status, 1) << theirs.err;
    EXPECT_EQ(unpadded(ours.out), theirs.out);
    ++compared;
  }
  EXPECT_GT(compared, 100);
}

// A text of a few megabytes is searched on every processor the test may
// use: as a named file, as standard input redirected from it, and through a
// pipe, with the lines and numbers grep gives. Its lines are of every
// length up to one longer than a stretch, and the last has no line end.
TEST(AgainstGrep, ALargeInputOnEveryProcessorGivesTheSameLines) {
  const std::filesystem::path grep = "/usr/bin/grep";
  if (!std::filesystem::exists(grep)) GTEST_SKIP() << "no grep on this host";
  setenv("LC_ALL", "C", 1);
  testsupport::TempDir dir;
  std::mt19937 rng(21);
  std::string text;
  while (text.size() < (3u << 20)) {
    std::size_t n = std::uniform_int_distribution<std::size_t>(0, 60)(rng);
    if (std::uniform_int_distribution<>(0, 2000)(rng) == 0) n = 200000;
    for (std::size_t i = 0; i < n; ++i) text += "abcxyz 0123456789"[rng() % 17];
    text += '\n';
  }
  text += "the last line, 42";
  dir.write("text", text);
  struct Case {
    std::string ours;
    std::string theirs;
  };
  for (const Case& c : {Case{"xyz0", "xyz0"}, Case{"[0-9]$", "[0-9]$"}, Case{"\"a?*b\"", "a.*b"}}) {
    SCOPED_TRACE(c.ours);
    auto theirs = testsupport::run(grep, {"-n", "-e", c.theirs, "text"}, "", dir.path());
    ASSERT_EQ(theirs.status, 0) << theirs.err;
    for (const auto& [how, args, input] :
         {std::tuple{"named", std::vector<std::string>{c.ours, "text"}, std::string()},
          std::tuple{"redirected", std::vector<std::string>{c.ours, "{text"}, std::string()},
          std::tuple{"piped", std::vector<std::string>{c.ours}, text}}) {
      SCOPED_TRACE(how);
      auto ours = testsupport::run(testsupport::program("find"), args, input, dir.path());
      ASSERT_EQ(ours.status, 0) << ours.err;
      EXPECT_TRUE(unpadded(ours.out) == theirs.out)
          << ours.out.size() << " bytes, " << theirs.out.size() << " expected";
    }
  }
}

}  // namespace
