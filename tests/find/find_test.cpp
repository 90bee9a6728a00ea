// find as a program: its messages, standard input and named files, the
// headers, line numbers, long lines, the bytes that are data, and how a
// pattern holding '*' or '?' must be written on the command line.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/run.h"

namespace {

using namespace std::string_literals;
using Files = std::vector<std::pair<std::string, std::string>>;

struct Case {
  std::string name;
  std::vector<std::string> args;
  std::string input;
  Files files;  // written into the empty working directory first
  std::string want_out;
  std::string want_err = "";
  int want_status = 0;
};

void check(const Case& c) {
  SCOPED_TRACE(c.name);
  testsupport::TempDir dir;
  for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
  testsupport::Result r =
      testsupport::run(testsupport::program("find"), c.args, c.input, dir.path());
  if (r.out.size() + c.want_out.size() < 2000)
    EXPECT_EQ(r.out, c.want_out);
  else
    EXPECT_TRUE(r.out == c.want_out)
        << "stdout differs: " << r.out.size() << " bytes, " << c.want_out.size() << " expected";
  EXPECT_EQ(r.err, c.want_err);
  EXPECT_EQ(r.status, c.want_status);
}

const Files two = {{"f", "one\ntwo\n"}, {"g", "xyz\n"}, {"h", "to\n"}};

TEST(Find, MessagesEndTheProgramWithStatusOne) {
  for (const Case& c : std::vector<Case>{
           {"no pattern", {}, "abc\n", {}, "", "usage: find pattern [input-file ...]\n", 1},
           {"an illegal pattern", {"[a"}, "[a\n", {}, "", "find: illegal pattern\n", 1},
           {"an illegal repeat", {"\"%*\""}, "x\n", {}, "", "find: illegal pattern\n", 1},
       })
    check(c);
}

// With no file standard input is read; with one file no header is written;
// with two or more every file gets its header, also one without matches.
TEST(Find, ReadsStandardInputOrEachNamedFile) {
  for (const Case& c : std::vector<Case>{
           {"standard input", {"b"}, "abc\nxyz\nb\n", {}, "  1:abc\n  3:b\n"},
           {"no line matches", {"q"}, "abc\n", {}, ""},
           {"empty input", {"\"x*\""}, "", {}, ""},
           {"redirected input", {"{f", "o"}, "", two, "  1:one\n  2:two\n"},
           {"one file, no header", {"o", "f"}, "stdin\n", two, "  1:one\n  2:two\n"},
           {"headers for every file",
            {"o", "f", "g", "h"},
            "",
            two,
            "<f>\n  1:one\n  2:two\n<g>\n<h>\n  1:to\n"},
           {"the same file twice", {"w", "f", "f"}, "", two, "<f>\n  2:two\n<f>\n  2:two\n"},
       })
    check(c);
}

// A file that cannot be read stops the program there: what earlier files
// gave stays written, later files are not read.
TEST(Find, StopsAtAFileThatCannotBeRead) {
  check({"a missing file",
         {"o", "f", "nofile", "h"},
         "",
         two,
         "<f>\n  1:one\n  2:two\n",
         "find: nofile: No such file or directory\n",
         1});
  testsupport::TempDir dir;
  std::filesystem::create_directory(dir / "sub");
  auto r = testsupport::run(testsupport::program("find"), {"o", "sub"}, "", dir.path());
  EXPECT_EQ(r.err, "find: sub: Is a directory\n");
  EXPECT_EQ(r.status, 1);
}

// A named file that is also the output is refused before anything is read
// or emptied, however it is named: every file keeps its bytes, and nothing
// is written, not even the matches of the files before it.
TEST(Find, RefusesANamedFileThatIsTheOutputBeforeEmptyingIt) {
  struct SameCase {
    std::string name;
    std::vector<std::string> args;
    std::string want_err;
  };
  const std::string refused = ": input and output are the same file\n";
  const SameCase cases[] = {
      {"the output named", {"x", "ch2", "}ch2"}, "ch2" + refused},
      {"after another file", {"x", "ch1", "ch2", "}ch2"}, "ch2" + refused},
      {"the output before the names", {"x", "}ch2", "ch1", "ch2"}, "ch2" + refused},
      {"a hard link to it", {"x", "ch1", "hard", "}ch2"}, "ch2" + refused},
      {"a symbolic link to it", {"x", "soft", "}ch2"}, "ch2" + refused},
      {"a wildcard that takes it in", {"x", "ch?", "}ch2"}, "ch2" + refused},
      {"an output replaced later", {"x", "ch1", "ch2", "}ch2", "}out"}, "ch2" + refused},
  };
  for (const SameCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    dir.write("ch1", "x one\n");
    dir.write("ch2", "precious x line\nmore\n");
    std::filesystem::create_hard_link(dir / "ch2", dir / "hard");
    std::filesystem::create_symlink("ch2", dir / "soft");
    auto r = testsupport::run(testsupport::program("find"), c.args, "", dir.path());
    EXPECT_EQ(r.err, c.want_err);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.read("ch1"), "x one\n");
    EXPECT_EQ(dir.read("ch2"), "precious x line\nmore\n");
  }
}

// Standard output as the shell opened it is refused the same way when a
// named file is that file, whether it still holds bytes or the shell emptied
// it; the message names the input. Nothing of the files before it is written.
TEST(Find, RefusesANamedFileThatIsTheShellsStandardOutput) {
  const std::pair<std::string, std::string> outputs[] = {{"f", "one\ntwo\n"}, {"g", ""}};
  for (const auto& [output, bytes] : outputs) {
    SCOPED_TRACE(output);
    testsupport::TempDir dir;
    dir.write("e", "one\n");
    dir.write("f", "one\ntwo\n");
    dir.write("g", "");
    testsupport::RunOptions shell;
    shell.stdout_file = dir / output;
    shell.cwd = dir.path();
    auto r = testsupport::run(testsupport::program("find"), {"o", "e", "f", "g"}, shell);
    EXPECT_EQ(r.err, output + ": input and output are the same file\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.read(output), bytes);
  }
}

std::string lines(int n, const std::string& last) {
  std::string s;
  for (int k = 1; k < n; ++k) s += "line\n";
  return s + last + "\n";
}

// Whole lines are matched, numbered and written, however long; numbers are
// right-aligned in three columns and grow beyond them.
TEST(Find, NumbersAndWritesWholeLines) {
  std::string longline = std::string(150, 'x') + "end";
  std::string huge = std::string(3 << 20, 'a');
  for (const Case& c : std::vector<Case>{
           {"a long line is one line",
            {"end"},
            longline + "\nend\n",
            {},
            "  1:" + longline + "\n  2:end\n"},
           {"a match across the 99th character",
            {"bc"},
            std::string(98, 'a') + "bc\n",
            {},
            "  1:" + std::string(98, 'a') + "bc\n"},
           {"a line of megabytes",
            {"\"a*c\""},
            "b\n" + huge + "c\nab\n",
            {},
            "  2:" + huge + "c\n"},
           {"three digits", {"hit"}, lines(999, "hit"), {}, "999:hit\n"},
           {"four digits", {"hit"}, lines(1234, "hit"), {}, "1234:hit\n"},
           {"numbers restart in every file",
            {"2", "f", "g"},
            "",
            {{"f", "1\n2\n"}, {"g", "2\n"}},
            "<f>\n  2:2\n<g>\n  1:2\n"},
           {"a last line without its line end", {"b"}, "a\nab", {}, "  2:ab\n"},
       })
    check(c);
}

// Many lines arrive in reads of whatever size the pipe gives, or, from a
// named file, in blocks of the library's read size, so lines are cut
// between reads anywhere; each must still be matched and numbered whole,
// through the literal search, the test at the line end and the automaton
// alike.
TEST(Find, LinesCutBetweenReadsAreMatchedWhole) {
  std::string input, want;
  for (int n = 1; n <= 300000; ++n) {
    std::string line = "line " + std::to_string(n) + (n % 1000 == 0 ? " mark" : "");
    input += line + "\n";
    if (n % 1000 == 0) want += std::to_string(n) + ":" + line + "\n";
  }
  for (std::string pattern : {"mark", "[k]$", "\"m?*k\"", "\"%l?*k$\""}) {
    check({pattern + " from a pipe", {pattern}, input, {}, want});
    check({pattern + " from a file", {pattern, "f"}, "", {{"f", input}}, want});
    check({pattern + " redirected", {pattern, "{f"}, "", {{"f", input}}, want});
  }
}

TEST(Find, BytesZeroAnd255AreDataAndCarriageReturnIsACharacter) {
  for (const Case& c : std::vector<Case>{
           {"NUL and 255 match '?' and are written back",
            {"'?b'"},
            "\0b\n\xff"
            "b\nb\n"s,
            {},
            "  1:\0b\n  2:\xff"
            "b\n"s},
           {"NUL matches a negated class", {"[^a]"}, "\0\na\n"s, {}, "  1:\0\n"s},
           {"255 is a literal", {"\xff"}, "a\xff\nb\n", {}, "  1:a\xff\n"},
           {"no end anchor before a carriage return", {"a$"}, "a\r\nb a\n", {}, "  2:b a\n"},
           {"the carriage return is matched by '?'", {"\"a?$\""}, "a\r\n", {}, "  1:a\r\n"},
       })
    check(c);
}

// A '*' or '?' must reach find quoted or escaped; otherwise the library takes
// the word for a file-name wildcard.
TEST(Find, APatternWithWildcardsMustBeQuotedOrEscaped) {
  Files f = {{"f", "aab\nab\nb\na*b\n"}, {"ab", "x\n"}};
  for (const Case& c : std::vector<Case>{
           {"quoted", {"\"a*b\"", "f"}, "", f, "  1:aab\n  2:ab\n  3:b\n  4:a*b\n"},
           {"single-quoted", {"'a*b'", "f"}, "", f, "  1:aab\n  2:ab\n  3:b\n  4:a*b\n"},
           {"escaped", {"a\\*b", "f"}, "", f, "  1:aab\n  2:ab\n  3:b\n  4:a*b\n"},
           {"escaped for find itself", {"\"a@*b\"", "f"}, "", f, "  4:a*b\n"},
           {"unquoted, a wildcard", {"a*b", "f"}, "", f, "", "Invalid command line filename\n", 1},
           // 'a?' becomes the file name "ab", which is then the pattern.
           {"unquoted, replaced by a file name", {"a?", "f"}, "", f, "  1:aab\n  2:ab\n"},
       })
    check(c);
}

}  // namespace
