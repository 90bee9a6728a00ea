// Brace redirection: "{name" re-binds standard input, "}name" standard output,
// at once and in order; a later one of a kind replaces an earlier one. An
// output and an input that are the same file are refused before anything is
// emptied. A file the host cannot open or create gives one line naming it
// and the reason, and status 1.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/blackbox.h"
#include "tests/support/run.h"

namespace counterstest {

using namespace testsupport;
namespace {

namespace fs = std::filesystem;

// The test takes the wording from strerror in its own process, so the expected lines follow the
// host's text instead of fixing one spelling of it.
std::string reason(int err) { return std::strerror(err); }

// One line on stderr, nothing on stdout, status 1.
void expect_failure_line(const Result& r, const std::string& want_err) {
  // The whole of stderr is compared, not just a part, so a second line or a missing line end fails
  // here as well.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, want_err);
  EXPECT_EQ(r.status, 1);
}

TEST(InputRedirection, CountsTheNamedFileInsteadOfStdin) {
  TempDir dir;
  dir.write("f", "one two\nthree\n");
  // Standard input holds three lines and the file two, so a count read from the wrong source would
  // show as 3.
  Result r = run(program("rowtally"), {"{f"}, "stdin has\nthree\nlines\n", dir.path());
  EXPECT_EQ(r.out, "2\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(InputRedirection, WorksForEveryCounter) {
  TempDir dir;
  // Words: one, two, three, four make 4, with the tab separating like a blank. Line ends: 3, the
  // empty line included. Characters: 14 + 1 + 5 = 20, each line counted with its line end.
  dir.write("f", "one two\tthree\n\nfour\n");
  struct Row {
    const char* program;
    const char* want;
  };
  for (Row row : {Row{"termtally", "4\n"}, Row{"rowtally", "3\n"}, Row{"glyphtally", "20\n"}}) {
    SCOPED_TRACE(row.program);
    Result r = run(program(row.program), {"{f"}, "", dir.path());
    EXPECT_EQ(r.out, row.want);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

TEST(InputRedirection, KeepsBytes0And255AndCr) {
  TempDir dir;
  // The length must be given: without it the string would end at the leading NUL and the file
  // would be empty.
  dir.write("f", std::string("\0\xff\r\x1a\n", 5));
  Result r = run(program("glyphtally"), {"{f"}, "", dir.path());
  EXPECT_EQ(r.out, "5\n");
  EXPECT_EQ(r.status, 0);
}

TEST(InputRedirection, ALaterOneReplacesAnEarlierOne) {
  TempDir dir;
  dir.write("a", "1\n");
  dir.write("b", "1\n2\n3\n");
  // Reading both files one after the other would give 4 lines; 3 shows that only the last input is
  // counted.
  Result r = run(program("rowtally"), {"{a", "{b"}, "", dir.path());
  EXPECT_EQ(r.out, "3\n");
  EXPECT_EQ(r.status, 0);
}

TEST(InputRedirection, IsNoArgumentOfParrox) {
  TempDir dir;
  dir.write("f", "");
  // The redirection word stands between two arguments and must vanish completely, leaving a single
  // blank between "a" and "b".
  Result r = run(program("parrox"), {"a", "{f", "b"}, "", dir.path());
  EXPECT_EQ(r.out, "a b\n");
  EXPECT_EQ(r.status, 0);
}

TEST(InputRedirection, MissingFileGivesOneLineNamingItAndTheReason) {
  TempDir dir;
  // Standard input holds a line here, so falling back to it after the failed open would print a
  // count and break the check for empty stdout.
  Result r = run(program("rowtally"), {"{nofile"}, "x\n", dir.path());
  expect_failure_line(r, "rowtally: nofile: " + reason(ENOENT) + "\n");
}

TEST(InputRedirection, MissingFileStopsParroxToo) {
  TempDir dir;
  // The bad word comes after "a", yet nothing may be printed: all redirections have to succeed
  // before any argument is written.
  Result r = run(program("parrox"), {"a", "{nofile", "b"}, "", dir.path());
  expect_failure_line(r, "parrox: nofile: " + reason(ENOENT) + "\n");
}

TEST(InputRedirection, ADirectoryGivesOneLineNamingItAndTheReason) {
  TempDir dir;
  fs::create_directory(dir / "sub");
  // On POSIX systems a directory can be opened for reading and only the read fails with EISDIR, so
  // a successful open alone does not show that the input is usable.
  Result r = run(program("termtally"), {"{sub"}, "x\n", dir.path());
  expect_failure_line(r, "termtally: sub: " + reason(EISDIR) + "\n");
}

TEST(OutputRedirection, WritesTheCountToTheFileAndNothingToStdout) {
  TempDir dir;
  Result r = run(program("rowtally"), {"}out"}, "a\nb\n", dir.path());
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("out"), "2\n");
}

TEST(OutputRedirection, EmptiesAnExistingFile) {
  TempDir dir;
  // The old content is longer than the count, so bytes left behind by an open without truncation
  // would show in the comparison.
  dir.write("out", "a much longer previous content\n");
  Result r = run(program("glyphtally"), {"}out"}, "ab", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("out"), "3\n");
}

TEST(OutputRedirection, ParroxWritesTheOtherArgumentsToTheFile) {
  TempDir dir;
  Result r = run(program("parrox"), {"a", "}out", "b", "c"}, "", dir.path());
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("out"), "a b c\n");
}

TEST(OutputRedirection, ParroxWithoutArgumentsLeavesTheFileEmpty) {
  TempDir dir;
  dir.write("out", "old\n");
  // With no arguments parrox writes nothing, not even a line end, so only the opening of the file
  // can have removed the old content.
  Result r = run(program("parrox"), {"}out"}, "", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(fs::exists(dir / "out"));
  EXPECT_EQ(dir.read("out"), "");
}

TEST(OutputRedirection, ALaterOneReplacesAnEarlierOne) {
  TempDir dir;
  dir.write("one", "old\n");
  Result r = run(program("parrox"), {"}one", "x", "}two"}, "", dir.path());
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("two"), "x\n");
  // The earlier one took effect too: it exists and was emptied.
  EXPECT_TRUE(fs::exists(dir / "one"));
  EXPECT_EQ(dir.read("one"), "");
}

TEST(OutputRedirection, BothKindsTogether) {
  TempDir dir;
  dir.write("in", "one two three\n");
  // The file has three words and the replaced standard input one, so 3 in "out" proves that both
  // redirections took effect.
  Result r = run(program("termtally"), {"}out", "{in"}, "ignored\n", dir.path());
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("out"), "3\n");
}

TEST(OutputRedirection, TheNameIsTakenLiterally) {
  TempDir dir;
  // Quotes, braces and wildcards in the name are characters of the name.
  Result r = run(program("parrox"), {"}\"q\"{*", "x"}, "", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(dir.read("\"q\"{*"), "x\n");
}

TEST(OutputRedirection, AMessageStillGoesToStderr) {
  TempDir dir;
  // The second word opens a quote and never closes it. The message must appear on stderr although
  // standard output has already been named as a file.
  Result r = run(program("rowtally"), {"}out", "\"x"}, "a\n", dir.path());
  expect_failure_line(r, "Command line syntax error\n");
}

TEST(OutputRedirection, ToDevNullSucceeds) {
  TempDir dir;
  Result r = run(program("rowtally"), {"}/dev/null"}, "a\n", dir.path());
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(OutputRedirection, InAMissingDirectoryGivesOneLineNamingIt) {
  TempDir dir;
  // A missing output file would simply be created; ENOENT arises because its directory is missing,
  // and directories are not created along the way.
  Result r = run(program("rowtally"), {"}nodir/x"}, "a\n", dir.path());
  expect_failure_line(r, "rowtally: nodir/x: " + reason(ENOENT) + "\n");
}

TEST(OutputRedirection, BelowARegularFileGivesOneLineNamingIt) {
  TempDir dir;
  dir.write("f", "keep\n");
  Result r = run(program("parrox"), {"}f/x", "a"}, "", dir.path());
  expect_failure_line(r, "parrox: f/x: " + reason(ENOTDIR) + "\n");
  EXPECT_EQ(dir.read("f"), "keep\n");
}

TEST(OutputRedirection, ToADirectoryGivesOneLineNamingIt) {
  TempDir dir;
  fs::create_directory(dir / "sub");
  Result r = run(program("rowtally"), {"}sub"}, "a\n", dir.path());
  expect_failure_line(r, "rowtally: sub: " + reason(EISDIR) + "\n");
}

TEST(OutputRedirection, InAReadOnlyDirectoryGivesOneLineNamingIt) {
  if (geteuid() == 0) GTEST_SKIP() << "root may create files in a read-only directory";
  TempDir dir;
  fs::create_directory(dir / "ro");
  // Search permission stays, so the lookup of "x" gets through and it is the missing write
  // permission that makes the creation fail with EACCES.
  fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  Result r = run(program("rowtally"), {"}ro/x"}, "a\n", dir.path());
  expect_failure_line(r, "rowtally: ro/x: " + reason(EACCES) + "\n");
  EXPECT_FALSE(fs::exists(dir / "ro" / "x"));
}

// The same file named for input and for output, in either order, is refused
// with one line naming it, and keeps its contents.
TEST(SameFile, InputThenOutputIsRefused) {
  TempDir dir;
  dir.write("f", "one\ntwo\n");
  Result r = run(program("rowtally"), {"{f", "}f"}, "", dir.path());
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 1);
  // Searching backwards from position 0 can match only there, so this tests for a prefix. The line
  // starts with the file's name, not the program's.
  EXPECT_EQ(r.err.rfind("f: ", 0), 0u) << r.err;
  // The first line end must be the last character, which means exactly one line. An empty string
  // would pass too, since both sides become npos, so the prefix check above is needed with it.
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_EQ(dir.read("f"), "one\ntwo\n");
}

TEST(SameFile, OutputThenInputIsRefused) {
  TempDir dir;
  dir.write("f", "one\ntwo\n");
  // The output is named before the input, so emptying it as soon as its word is met would lose the
  // data; the emptying must wait until the later words are known.
  Result r = run(program("rowtally"), {"}f", "{f"}, "", dir.path());
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("f: ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_EQ(dir.read("f"), "one\ntwo\n");
}

TEST(SameFile, AHardLinkIsTheSameFile) {
  TempDir dir;
  dir.write("f", "one\ntwo\n");
  // Two names for one file: comparing names would miss it, so the check has to look at the file's
  // identity.
  fs::create_hard_link(dir / "f", dir / "g");
  Result r = run(program("termtally"), {"{f", "}g"}, "", dir.path());
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err, "");
  EXPECT_EQ(dir.read("f"), "one\ntwo\n");
}

TEST(SameFile, AReplacedOutputIsStillChecked) {
  TempDir dir;
  dir.write("f", "one\ntwo\n");
  // "}g" has replaced "}f" by the time "{f" comes, but a replaced output is emptied as well, so it
  // must still be held against the input.
  Result r = run(program("parrox"), {"}f", "}g", "{f", "x"}, "", dir.path());
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err, "");
  EXPECT_EQ(dir.read("f"), "one\ntwo\n");
}

// The standard input the shell gave the program counts as an input too.
TEST(SameFile, TheShellsStandardInputIsTheSameFile) {
  TempDir dir;
  dir.write("f", "one\ntwo\n");
  RunOptions options;
  options.cwd = dir.path();
  options.stdin_file = dir / "f";
  // No word names the input, so the output must be compared with the already open standard input,
  // and the message takes its name from the "}" word.
  Result r = run(program("rowtally"), {"}f"}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "f: input and output are the same file\n");
  EXPECT_EQ(dir.read("f"), "one\ntwo\n");
}

// Once "{" has replaced the shell's standard input, that file is never read,
// so it may be the output, whichever order the words come in.
TEST(SameFile, TheShellsStandardInputReplacedByABraceIsNoInput) {
  const std::vector<std::vector<std::string>> orders = {{"{g", "}f"}, {"}f", "{g"}};
  for (const auto& args : orders) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    for (const char* shellinput : {"f", "/dev/null"}) {
      SCOPED_TRACE(shellinput);
      // Each run overwrites "f" with its count, so every combination needs a fresh directory.
      TempDir dir;
      dir.write("f", "one\ntwo\n");
      dir.write("g", "a\nb\nc\n");
      RunOptions options;
      options.cwd = dir.path();
      // Comparing with a std::string compares the text; two plain character pointers would be
      // compared by address.
      options.stdin_file = shellinput == std::string("f") ? dir / "f" : fs::path(shellinput);
      Result r = run(program("rowtally"), args, options);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      // "g" has three lines and "f" had two, so 3 shows that the brace's file was counted and the
      // shell's was not.
      EXPECT_EQ(dir.read("f"), "3\n");
    }
  }
}

TEST(SameFile, TwoDifferentFilesAreFine) {
  TempDir dir;
  dir.write("f", "one\ntwo\n");
  dir.write("g", "old\n");
  // The counterpart of the refusals: naming both an input and an output is accepted, the output is
  // emptied and the input keeps its bytes.
  Result r = run(program("rowtally"), {"{f", "}g"}, "", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.read("g"), "2\n");
  EXPECT_EQ(dir.read("f"), "one\ntwo\n");
}

}  // namespace
}  // namespace counterstest
