// The whole permuted index, rotix | sort | ixlay, on a small text: through
// files with the filters' brace redirection, and through shell pipes. Lines
// without words drop out; the rotations sort on the whole line, so the one
// that ends at a word ('fox$') comes before the one where the word goes on
// ('fox,'); every index line has its word in column 41.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run.h"

namespace permindextest {
namespace {

using testsupport::program;
using testsupport::Result;
using testsupport::run;
using testsupport::TempDir;

const std::string text = "the quick fox\n\n--\na fox, a hen\n";

const std::string rotations =
    "the quick fox$\n"
    "quick fox$the \n"
    "fox$the quick \n"
    "a fox, a hen$\n"
    "fox, a hen$a \n"
    "a hen$a fox, \n"
    "hen$a fox, a \n";

const std::string sorted =
    "a fox, a hen$\n"
    "a hen$a fox, \n"
    "fox$the quick \n"
    "fox, a hen$a \n"
    "hen$a fox, a \n"
    "quick fox$the \n"
    "the quick fox$\n";

std::string blanks(std::size_t n) { return std::string(n, ' '); }

const std::string index =
    blanks(40) + "a fox, a hen\n" +
    blanks(32) + "a fox,  a hen\n" +
    blanks(29) + "the quick  fox\n" +
    blanks(37) + "a  fox, a hen\n" +
    blanks(30) + "a fox, a  hen\n" +
    blanks(35) + "the  quick fox\n" +
    blanks(40) + "the quick fox\n";

void expect_clean(const Result& r) {
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(Pipeline, ThroughFilesWithBraceRedirection) {
  TempDir dir;
  dir.write("text", text);
  expect_clean(run(program("rotix"), {"{text", "}rot"}, "", dir.path()));
  EXPECT_EQ(dir.read("rot"), rotations);
  expect_clean(run(program("sort"), {"{rot", "}sorted"}, "", dir.path()));
  EXPECT_EQ(dir.read("sorted"), sorted);
  expect_clean(run(program("ixlay"), {"{sorted", "}index"}, "", dir.path()));
  EXPECT_EQ(dir.read("index"), index);
}

TEST(Pipeline, ThroughShellPipes) {
  TempDir dir;
  dir.write("text", text);
  const std::string bin = program("rotix").parent_path().string();
  Result r = run("/bin/sh", {"-c", "\"$0/rotix\" <text | \"$0/sort\" | \"$0/ixlay\"", bin}, "",
                 dir.path());
  EXPECT_EQ(r.out, index);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace permindextest
