// initio's scan of the command text: words,
// blanks and tabs, quotes, the escape, the limits of 99 characters and 300
// arguments, brace redirection with the same-file refusal, and the seven
// messages; nargs and getarg.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"
#include "library/cmdline.h"
#include "library/streams.h"

namespace {

using libtest::numberedwords;
using libtest::Outcome;
using Args = std::vector<std::string>;

// The host lives only for this call, so this form suits tests that need the status and arguments
// but not the console text or the files.
Outcome scan(const std::string& command) {
  testsupport::FakeHost h;
  h.command = command;
  return libtest::scan(h);
}

// ---------------------------------------------------------------------------
// The message texts, exactly.

TEST(Initio, TheSevenMessagesHaveTheirExactTexts) {
  // The other tests compare against the constants and would follow a change of wording; only these
  // literals hold the texts themselves.
  EXPECT_EQ(toollib::MSG_TOO_MANY_ARGS, "Too many arguments");
  EXPECT_EQ(toollib::MSG_ARG_TOO_LARGE, "Command line argument too large");
  EXPECT_EQ(toollib::MSG_SYNTAX, "Command line syntax error");
  EXPECT_EQ(toollib::MSG_REDIRECTION, "Re-direction syntax error");
  EXPECT_EQ(toollib::MSG_DISK_LETTER, "Invalid command line filename disk letter");
  EXPECT_EQ(toollib::MSG_FILENAME, "Invalid command line filename");
  EXPECT_EQ(toollib::MSG_FILETYPE, "Invalid command line filetype");
  EXPECT_EQ(toollib::MAX_ARGS, 300);
}

// ---------------------------------------------------------------------------
// Words, quotes and the escape.

struct WordCase {
  // An empty want means that no argument at all is left, not one empty argument.
  std::string_view name;
  std::string command;
  Args want;
};

// Two equal quotes in a row stand for one quote character, so a pair never yields an empty
// argument: four double quotes are two pairs and give two characters. The text with a NUL byte is
// built with its length, 5, because the literal alone would already stop at the NUL and leave the
// scan nothing to cut off.
std::vector<WordCase> wordcases() {
  return {
      {"empty command line", "", {}},
      {"only blanks", "     ", {}},
      {"only tabs", "\t\t", {}},
      {"blanks and tabs mixed", " \t \t ", {}},
      {"one word", "a", {"a"}},
      {"two words", "a b", {"a", "b"}},
      {"many blanks between, leading and trailing", "   a    b   ", {"a", "b"}},
      {"tabs separate words", "a\tb\t\tc", {"a", "b", "c"}},
      {"a leading tab", "\ta", {"a"}},
      {"a trailing tab", "a\t", {"a"}},
      {"angle brackets are ordinary", "<in >out", {"<in", ">out"}},
      {"double quotes keep a blank", "\"a b\"", {"a b"}},
      {"single quotes keep a blank", "'a b'", {"a b"}},
      {"quotes keep a tab", "\"a\tb\"", {"a\tb"}},
      {"quoted blanks only", "\"  \"", {"  "}},
      {"two double quotes give a double quote", "\"\"", {"\""}},
      {"two single quotes give a single quote", "''", {"'"}},
      {"two equal quotes inside a word", "a\"\"b", {"a\"b"}},
      {"four double quotes give two", "\"\"\"\"", {"\"\""}},
      {"the other quote is literal inside", "\"it's\" 'say \"hi\"'", {"it's", "say \"hi\""}},
      {"quotes join with what is around them", "a\"b c\"d", {"ab cd"}},
      {"joined quoted stretches", "'a'\"b\"c", {"abc"}},
      {"a quoted stretch in the middle of words", "x \"y z\" w", {"x", "y z", "w"}},
      {"escape of a letter", "\\a", {"a"}},
      {"escape of a blank joins", "a\\ b", {"a b"}},
      {"escape of a backslash", "\\\\", {"\\"}},
      {"escape of a quote", "\\\"x", {"\"x"}},
      {"escape of a tab", "a\\\tb", {"a\tb"}},
      {"escaped star is not a pattern", "\\*", {"*"}},
      {"escaped star inside a word", "a\\*b", {"a*b"}},
      {"quoted star is not a pattern", "\"*\"", {"*"}},
      {"quoted question mark is not a pattern", "'?'", {"?"}},
      {"quoted brace is an argument", "\"{in\" '}out'", {"{in", "}out"}},
      {"escaped brace is an argument", "\\{in \\}out", {"{in", "}out"}},
      {"brace inside a word is ordinary", "x}y x{y", {"x}y", "x{y"}},
      {"brace after a quoted start is ordinary", "\"\"}x", {"\"}x"}},
      {"colon in a word without wildcards is not examined", "1:x a:b :", {"1:x", "a:b", ":"}},
      {"byte 255 is an ordinary character", "\xff \"\xff\"", {"\xff", "\xff"}},
      {"the text ends at a NUL byte", std::string("a\0b c", 5), {"a"}},
  };
}

TEST(Initio, SplitsTheCommandTextIntoArguments) {
  for (const WordCase& c : wordcases()) {
    SCOPED_TRACE(c.name);
    testsupport::FakeHost h;
    h.command = c.command;
    h.files["x.y"] = "";  // a file every unexpanded pattern above would match
    Outcome o = libtest::scan(h);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.args, c.want);
    EXPECT_EQ(h.err, "");
  }
}

// ---------------------------------------------------------------------------
// The seven messages and the command texts that trigger them.

struct MessageCase {
  // The message is given without its line end; the test adds the "\n" that follows it on the
  // console.
  std::string_view name;
  std::string command;
  std::string_view message;
};

// Lengths count the characters that result, not those typed: 98 letters and two escapes make 100,
// though the text has 102. The disk letter, name and type are examined only in words with a
// wildcard, so "1:*" fails here while "1:x" is a plain word above. The name may have 8 positions
// and the type 3, a wildcard counting as one; in "a.b.c*" the type is "b.c*", which makes 4. '@',
// '[' and '`' are direct neighbours of the letter ranges in ASCII, and byte 193 is 'A' with the
// top bit set.
std::vector<MessageCase> messagecases() {
  return {
      {"301 arguments", numberedwords(301), toollib::MSG_TOO_MANY_ARGS},
      {"a word of 100 characters", std::string(100, 'a'), toollib::MSG_ARG_TOO_LARGE},
      {"a word of 100 characters in the middle", "x " + std::string(100, 'a') + " y",
       toollib::MSG_ARG_TOO_LARGE},
      {"a quoted stretch of 100 characters", "\"" + std::string(100, 'q') + "\"",
       toollib::MSG_ARG_TOO_LARGE},
      {"100 characters joined from a quoted stretch", std::string(50, 'a') + "'" +
                                                          std::string(50, 'b') + "'",
       toollib::MSG_ARG_TOO_LARGE},
      {"100 characters with escapes", std::string(98, 'a') + "\\b\\c", toollib::MSG_ARG_TOO_LARGE},
      {"unclosed double quote", "\"abc", toollib::MSG_SYNTAX},
      {"unclosed single quote", "a 'bc d", toollib::MSG_SYNTAX},
      {"mismatched quotes", "'abc\"", toollib::MSG_SYNTAX},
      {"three double quotes", "\"\"\"", toollib::MSG_SYNTAX},
      {"a lone quote", "'", toollib::MSG_SYNTAX},
      {"backslash at the end", "abc\\", toollib::MSG_SYNTAX},
      {"a lone backslash", "\\", toollib::MSG_SYNTAX},
      {"opening brace at the end", "{", toollib::MSG_REDIRECTION},
      {"closing brace at the end", "a }", toollib::MSG_REDIRECTION},
      {"opening brace and a blank", "{ in", toollib::MSG_REDIRECTION},
      {"closing brace and a blank", "} out", toollib::MSG_REDIRECTION},
      {"brace and a tab", "{\tin", toollib::MSG_REDIRECTION},
      {"digit as disk letter", "1:*", toollib::MSG_DISK_LETTER},
      {"star as disk letter", "*:x", toollib::MSG_DISK_LETTER},
      {"at sign as disk letter", "@:*", toollib::MSG_DISK_LETTER},
      {"bracket as disk letter", "[:*", toollib::MSG_DISK_LETTER},
      {"backquote as disk letter", "`:*", toollib::MSG_DISK_LETTER},
      {"bar as disk letter", "|:*", toollib::MSG_DISK_LETTER},
      {"byte 193 as disk letter", "\xc1:?", toollib::MSG_DISK_LETTER},
      {"nine name positions", "abcdefgh?", toollib::MSG_FILENAME},
      {"a name character after a star", "a*b", toollib::MSG_FILENAME},
      {"star then a name character before the type", "*x.txt", toollib::MSG_FILENAME},
      {"nine name positions after a disk letter", "a:abcdefgh?", toollib::MSG_FILENAME},
      {"four type positions", "*.abc?", toollib::MSG_FILETYPE},
      {"a type character after a star", "a.*x", toollib::MSG_FILETYPE},
      {"a second dot counts in the type", "a.b.c*", toollib::MSG_FILETYPE},
  };
}

TEST(Initio, StopsWithTheMessageOfEachFault) {
  for (const MessageCase& c : messagecases()) {
    SCOPED_TRACE(c.name);
    testsupport::FakeHost h;
    h.command = c.command;
    Outcome o = libtest::scan(h);
    // A fault ends the run inside initio: the body never starts, the console gets just the one
    // message, and standard output stays empty.
    EXPECT_EQ(o.status, 1);
    EXPECT_FALSE(o.bodyran);
    EXPECT_EQ(h.err, std::string(c.message) + "\n");
    EXPECT_EQ(h.out, "");
  }
}

// ---------------------------------------------------------------------------
// The limit of 99 characters.

TEST(Initio, AcceptsWordsOf99Characters) {
  // The limit applies to the finished argument: 97 letters and two escapes are 99 characters from
  // 101 typed, and 98 letters with a quote pair are 99 because the pair counts once. One character
  // more is the fault in messagecases.
  const std::string a99(99, 'a');
  const WordCase cases[] = {
      {"alone", a99, {a99}},
      {"at the end of the line", "x " + a99, {"x", a99}},
      {"in the middle", "x " + a99 + " y", {"x", a99, "y"}},
      {"followed by a tab", a99 + "\t", {a99}},
      {"from a quoted stretch", "\"" + a99 + "\"", {a99}},
      {"joined from quoted stretches", "'" + std::string(49, 'a') + "'\"" + std::string(50, 'a') + "\"",
       {a99}},
      {"with escapes", std::string(97, 'a') + "\\a\\a", {a99}},
      {"ending in two equal quotes", std::string(98, 'a') + "''", {std::string(98, 'a') + "'"}},
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = scan(c.command);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.args, c.want);
  }
}

TEST(Initio, ALongRedirectionNameIsTakenWhole) {
  testsupport::FakeHost h;
  // 150 characters would be too many for an argument, but a redirection name is not held to the
  // 99.
  std::string name(150, 'n');
  h.command = "}" + name + " a";
  Outcome o = libtest::scan(h);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.args, Args{"a"});
  EXPECT_EQ(h.files.count(name), 1u);
}

// ---------------------------------------------------------------------------
// The limit of 300 arguments.

TEST(Initio, Accepts300Arguments) {
  Outcome o = scan(numberedwords(300));
  EXPECT_EQ(o.status, 0);
  // The ASSERT comes before front and back because both are undefined on an empty vector.
  ASSERT_EQ(o.args.size(), 300u);
  EXPECT_EQ(o.args.front(), "1");
  EXPECT_EQ(o.args.back(), "300");
}

TEST(Initio, RedirectionsDoNotCountTowardThe300) {
  testsupport::FakeHost h;
  // The text has 302 words, yet the two that start with a brace take no place in the list.
  h.command = "{in " + numberedwords(300) + " }out";
  h.files["in"] = "";
  Outcome o = libtest::scan(h);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.args.size(), 300u);
}

TEST(Initio, The301stArgumentByExpansionStops) {
  testsupport::FakeHost h;
  h.files = {{"a.x", ""}, {"b.x", ""}};
  // The limit counts each file a pattern expands to, not the pattern: 299 words and two matches
  // make 301.
  h.command = numberedwords(299) + " *.x";
  EXPECT_EQ(libtest::scan(h).status, 1);
  EXPECT_EQ(h.err, std::string(toollib::MSG_TOO_MANY_ARGS) + "\n");

  testsupport::FakeHost ok;
  ok.files = {{"a.x", ""}, {"b.x", ""}};
  // One word less gives 298 + 2 = 300, which just fits. The matches take the places after the
  // words, at indexes 298 and 299 counted from 0.
  ok.command = numberedwords(298) + " *.x";
  Outcome o = libtest::scan(ok);
  EXPECT_EQ(o.status, 0);
  ASSERT_EQ(o.args.size(), 300u);
  EXPECT_EQ(o.args[298], "a.x");
  EXPECT_EQ(o.args[299], "b.x");
}

TEST(Initio, APatternMatchingNothingAfter300ArgumentsIsFine) {
  testsupport::FakeHost h;
  h.files = {{"a.x", ""}};
  // The list is already full here, so the check may only strike when an argument is really added,
  // not when a pattern is met.
  h.command = numberedwords(300) + " *.zzz";
  Outcome o = libtest::scan(h);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.args.size(), 300u);
}

// ---------------------------------------------------------------------------
// Redirection.

TEST(Initio, OpeningBraceRebindsStandardInput) {
  testsupport::FakeHost h;
  h.command = "a {in b";
  // Both sources hold a line, so the line read below tells which of them standard input is bound
  // to.
  h.input = "from the console\n";
  h.files["in"] = "from the file\n";
  toollib::usehost(h);
  toollib::initio();
  EXPECT_EQ(libtest::arguments(), (Args{"a", "b"}));
  toollib::String s;
  ASSERT_TRUE(toollib::getline(s, toollib::FD_STDIN, toollib::STRING_CAPACITY));
  EXPECT_EQ(s.bytes(), "from the file\n");
}

TEST(Initio, ClosingBraceRebindsStandardOutputAndEmptiesTheFile) {
  testsupport::FakeHost h;
  h.command = "a }out";
  h.files["out"] = "old contents\n";
  toollib::usehost(h);
  toollib::initio();
  EXPECT_EQ(libtest::arguments(), (Args{"a"}));
  // Checked before anything is written, so the emptying is shown to come from initio and not from
  // the first output.
  EXPECT_EQ(h.files["out"], "") << "emptied once initio is done";
  toollib::putc('n');
  toollib::flush(0);
  EXPECT_EQ(h.files["out"], "n");
  EXPECT_EQ(h.out, "");
}

TEST(Initio, ClosingBraceCreatesAMissingFile) {
  testsupport::FakeHost h;
  h.command = "}new";
  toollib::usehost(h);
  toollib::initio();
  EXPECT_EQ(h.files.count("new"), 1u);
  // The brace word made the file and left no argument behind.
  EXPECT_EQ(toollib::nargs(), 0);
}

TEST(Initio, ALaterRedirectionReplacesAnEarlierOne) {
  testsupport::FakeHost h;
  h.command = "{a }x {b }y";
  // The four files have different contents, so a stream bound to the wrong one shows at once:
  // reading must give B, and the 'w' must land in y and not in x.
  h.files = {{"a", "A\n"}, {"b", "B\n"}, {"x", "old x"}, {"y", "old y"}};
  toollib::usehost(h);
  toollib::initio();
  toollib::String s;
  ASSERT_TRUE(toollib::getline(s, toollib::FD_STDIN, toollib::STRING_CAPACITY));
  EXPECT_EQ(s.bytes(), "B\n");
  toollib::putc('w');
  toollib::flush(0);
  EXPECT_EQ(h.files["y"], "w");
  EXPECT_EQ(h.files["x"], "") << "an earlier output is still created and emptied";
}

struct NameCase {
  std::string_view name;
  std::string command;
  std::string file;  // the file standard output is bound to
  Args args;
};

// None of the quote, escape, wildcard or brace rules for words holds within a redirection name;
// only a blank, a tab or the end of the text closes it.
TEST(Initio, TheRedirectionNameRunsToTheNextBlankOrTabLiterally) {
  const NameCase cases[] = {
      {"to the end of the line", "a }out", "out", {"a"}},
      {"ended by a blank", "}out a", "out", {"a"}},
      {"ended by a tab", "}out\ta", "out", {"a"}},
      {"quotes are part of the name", "}\"out\" a", "\"out\"", {"a"}},
      {"a backslash is part of the name", "}o\\ut", "o\\ut", {}},
      {"wildcards are part of the name", "}*.x", "*.x", {}},
      {"braces are part of the name", "}o}u{t", "o}u{t", {}},
      {"after leading blanks", "   }out", "out", {}},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::FakeHost h;
    h.command = c.command;
    // "}*.x" would match this file if the name were expanded; instead a file called "*.x" has to
    // appear.
    h.files["x.x"] = "";
    Outcome o = libtest::scan(h);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.args, c.args);
    // Only x.x was there beforehand, so a count of 1 means that the redirection created the file
    // under exactly this name.
    EXPECT_EQ(h.files.count(c.file), 1u);
  }
}

TEST(Initio, AnInputNameRunsToTheNextBlank) {
  testsupport::FakeHost h;
  // Taken as a quote, the '"' would never be closed and the scan would stop with MSG_SYNTAX.
  h.command = "{i\"n x";
  h.files["i\"n"] = "q\n";
  Outcome o = libtest::scan(h);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.args, Args{"x"});
}

TEST(Initio, ABraceInsideAWordRedirectsNothing) {
  testsupport::FakeHost h;
  h.command = "x}y a{b";
  Outcome o = libtest::scan(h);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.args, (Args{"x}y", "a{b"}));
  // Had "}y" been taken as a redirection, a file y would have been created; had "{b" been, the
  // missing input would have stopped the run.
  EXPECT_EQ(h.files.count("y"), 0u);
  EXPECT_EQ(h.files.count("b"), 0u);
}

TEST(Initio, AMissingInputFileStopsWithStatus1AndALineNamingIt) {
  testsupport::FakeHost h;
  h.command = "a {nosuch b";
  Outcome o = libtest::scan(h);
  EXPECT_EQ(o.status, 1);
  EXPECT_FALSE(o.bodyran);
  // This line is built from the file's name and the reason, unlike the fixed texts of the seven
  // messages.
  EXPECT_EQ(h.err, "tool: nosuch: No such file or directory\n");
}

struct SameCase {
  std::string_view name;
  std::string command;
  std::string file;  // named as both
};

// An input and an output redirection of the same file are
// refused, in either order, before anything is emptied.
TEST(Initio, TheSameFileInAndOutIsRefusedAndNotEmptied) {
  // Each redirection on the line counts, also one that a later one replaces: in "}f }g {f" the
  // output ends up as g, but f has been named both ways and is refused.
  const SameCase cases[] = {
      {"output then input", "}out {out", "out"},
      {"input then output", "{out }out", "out"},
      {"with arguments around", "a }f b {f c", "f"},
      {"an earlier output replaced later", "}f }g {f", "f"},
      {"an earlier input replaced later", "{f {g }f", "f"},
  };
  for (const SameCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::FakeHost h;
    h.command = c.command;
    h.files = {{"out", "keep\n"}, {"f", "keep f\n"}, {"g", "keep g\n"}};
    // A copy from before the run, since the host's own map is what a wrongly emptied file would
    // change.
    std::map<std::string, std::string> before = h.files;
    Outcome o = libtest::scan(h);
    EXPECT_EQ(o.status, 1);
    EXPECT_FALSE(o.bodyran);
    EXPECT_EQ(h.err, c.file + std::string(toollib::MSG_SAME_FILE) + "\n");
    EXPECT_EQ(h.files[c.file], before[c.file]);
  }
}

// Standard output as the program was started, a file of the fake's, against
// the input: refused while the input has bytes left to read, the message
// naming the input; a "}" takes that output's place and ends the question.
TEST(Initio, AStartedOutputThatIsTheInputIsRefusedWhileBytesAreLeft) {
  struct Case {
    std::string_view name;
    std::string command;
    std::string inputfile;  // the started standard input, when set
    std::string outputfile;
    std::string want_err;   // empty: accepted
  };
  const std::string same(toollib::MSG_SAME_FILE);
  // Without a brace the input has no name to show, so the message says "standard input". The empty
  // file e is accepted as both because it has nothing left to read, and "{g" is accepted because
  // it replaces f as the input.
  const Case cases[] = {
      {"the started input", "", "f", "f", "standard input" + same + "\n"},
      {"a brace input", "{f", "", "f", "f" + same + "\n"},
      {"a brace input replacing the same file", "{f", "f", "f", "f" + same + "\n"},
      {"an emptied file", "{e", "", "e", ""},
      {"another file", "{g", "f", "f", ""},
      {"the output redirected away", "}out", "f", "f", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::FakeHost h;
    h.command = c.command;
    h.inputfile = c.inputfile;
    h.outputfile = c.outputfile;
    h.files = {{"f", "keep f\n"}, {"g", "keep g\n"}, {"e", ""}};
    Outcome o = libtest::scan(h);
    EXPECT_EQ(h.err, c.want_err);
    EXPECT_EQ(o.status, c.want_err.empty() ? 0 : 1);
    EXPECT_EQ(o.bodyran, c.want_err.empty());
    // This holds in the accepted cases too: with "{g" the started output is f, and initio does not
    // empty an output that the program was started with.
    EXPECT_EQ(h.files["f"], "keep f\n");
  }
}

// Set by the body in the test below. That lambda captures nothing, so it can reach only a variable
// of static storage, and the test has to reset it before each case.
bool bodyran = false;

// The arguments from firstinput on name files the body reads: each is
// checked against the output, wildcards expanded, before the output is
// emptied; standard input, not read then, is not. The files that do not
// exist are left to the body.
TEST(Initio, ANamedInputThatIsTheOutputIsRefusedBeforeItIsEmptied) {
  struct Case {
    std::string_view name;
    std::string command;
    std::string outputfile;  // the started standard output, when set
    std::string inputfile;   // the started standard input, when set
    std::string want_err;    // empty: accepted
  };
  const std::string same(toollib::MSG_SAME_FILE);
  // "?" expands to the names of one character, f among them, and is refused like a plain f. In "f
  // g }f" the f is argument 1 and so not checked. An empty file is refused here, unlike an empty
  // standard input: "p e" with e as the output fails.
  const Case cases[] = {
      {"the output last", "p f }f", "", "", "f" + same + "\n"},
      {"the output first", "}f p g f", "", "", "f" + same + "\n"},
      {"by a wildcard", "p ? }f", "", "", "f" + same + "\n"},
      {"the started output", "p g f", "f", "", "f" + same + "\n"},
      {"the started output, emptied", "p e", "e", "", "e" + same + "\n"},
      {"the pattern is no file", "f g }f", "", "", ""},
      {"a missing file", "p nosuch }f", "", "", ""},
      {"standard input is not read", "p g", "f", "f", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::FakeHost h;
    h.command = c.command;
    h.inputfile = c.inputfile;
    h.outputfile = c.outputfile;
    h.files = {{"f", "keep f\n"}, {"g", "keep g\n"}, {"e", ""}};
    bodyran = false;
    // The 2 is firstinput: argument 1 is the pattern, and the arguments from 2 on are taken as
    // input files.
    int status = toollib::run_filter(h, [] { bodyran = true; }, 2);
    EXPECT_EQ(h.err, c.want_err);
    EXPECT_EQ(status, c.want_err.empty() ? 0 : 1);
    EXPECT_EQ(bodyran, c.want_err.empty());
    // Accepted cases are left out because "}f" rightly empties f in some of them.
    if (!c.want_err.empty()) {
      EXPECT_EQ(h.files["f"], "keep f\n");
    }
  }
  // Without firstinput the same arguments are only words.
  testsupport::FakeHost h;
  h.command = "p f }f";
  h.files = {{"f", "keep f\n"}};
  // The same "p f }f" now passes and f is emptied, so the protection depends on the caller passing
  // firstinput.
  EXPECT_EQ(toollib::run_filter(h, [] {}), 0);
  EXPECT_EQ(h.files["f"], "");
}

TEST(Initio, DifferentFilesInAndOutAreFine) {
  testsupport::FakeHost h;
  h.command = "{in }out";
  // Both files start with contents, so the test shows that only the output is emptied.
  h.files = {{"in", "data\n"}, {"out", "old\n"}};
  Outcome o = libtest::scan(h);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(h.files["in"], "data\n");
  EXPECT_EQ(h.files["out"], "");
}

// The file named in an earlier redirection exists when a later word fails.
TEST(Initio, AnOutputNamedBeforeAFailingWordExists) {
  testsupport::FakeHost h;
  h.command = "}out \"unclosed";
  Outcome o = libtest::scan(h);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(h.err, std::string(toollib::MSG_SYNTAX) + "\n");
  EXPECT_EQ(h.files.count("out"), 1u);
}

// An output is emptied only once the whole line has been scanned, so a line
// that fails later, or names a missing input after the output, loses nothing.
TEST(Initio, AnOutputNamedBeforeAFailingWordKeepsItsContents) {
  // The three faults differ in kind: a quote left open, a word of 100 characters, and an input
  // that does not exist. Each comes after "}out" has already been scanned.
  const std::string commands[] = {"}out \"unclosed", "}out " + std::string(100, 'z'),
                                  "}out {nosuch"};
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    testsupport::FakeHost h;
    h.command = command;
    h.files["out"] = "old contents\n";
    EXPECT_EQ(libtest::scan(h).status, 1);
    EXPECT_EQ(h.files["out"], "old contents\n");
  }
}

TEST(Initio, MessagesGoToTheConsoleWhenOutputIsRedirected) {
  testsupport::FakeHost h;
  h.command = "}out " + std::string(100, 'z');
  Outcome o = libtest::scan(h);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(h.err, std::string(toollib::MSG_ARG_TOO_LARGE) + "\n");
  // The message went to the console alone; nothing of it reached the redirected output.
  EXPECT_EQ(h.files["out"], "");
}

// ---------------------------------------------------------------------------
// nargs and getarg.

TEST(Getarg, WithNoArgumentsIsFalseAndEmpty) {
  testsupport::FakeHost h;
  toollib::usehost(h);
  toollib::initio();
  EXPECT_EQ(toollib::nargs(), 0);
  // The string starts with text in it, so an untouched result would show. Positions count from 1,
  // and STRING_END at s[1] means an empty string.
  toollib::String s("junk");
  EXPECT_FALSE(toollib::getarg(1, s, toollib::STRING_CAPACITY));
  EXPECT_EQ(s[1], toollib::STRING_END);
}

TEST(Getarg, OutOfRangeIsFalseAndEmpty) {
  testsupport::FakeHost h;
  h.command = "one two three";
  toollib::usehost(h);
  toollib::initio();
  EXPECT_EQ(toollib::nargs(), 3);
  // Valid numbers run from 1 to nargs(), here 3. 0 and 4 are the nearest misses, and 300 shows
  // that the size of the list does not count, only what is in it.
  for (int n : {-1, 0, 4, 300, 301}) {
    toollib::String s("junk");
    EXPECT_FALSE(toollib::getarg(n, s, toollib::STRING_CAPACITY)) << n;
    EXPECT_EQ(s[1], toollib::STRING_END) << n;
  }
}

TEST(Getarg, GivesEachArgumentInAnyOrder) {
  testsupport::FakeHost h;
  h.command = "one two three";
  toollib::usehost(h);
  toollib::initio();
  // Numbers go backwards and repeat, so getarg must neither use up an argument nor rely on the one
  // asked for before.
  const std::vector<std::pair<int, std::string>> asks = {
      {3, "three"}, {1, "one"}, {2, "two"}, {2, "two"}, {3, "three"}, {1, "one"}};
  for (const auto& [n, want] : asks) {
    toollib::String s;
    EXPECT_TRUE(toollib::getarg(n, s, toollib::STRING_CAPACITY)) << n;
    EXPECT_EQ(s.bytes(), want) << n;
  }
}

TEST(Getarg, CopiesTheStringEnd) {
  testsupport::FakeHost h;
  h.command = "ab";
  toollib::usehost(h);
  toollib::initio();
  // Filled with 99 characters beforehand, so without a STRING_END copied to position 3 the old
  // text would run on after "ab".
  toollib::String s(std::string(99, 'z'));
  ASSERT_TRUE(toollib::getarg(1, s, toollib::STRING_CAPACITY));
  EXPECT_EQ(s[1], 'a');
  EXPECT_EQ(s[2], 'b');
  EXPECT_EQ(s[3], toollib::STRING_END);
}

TEST(Getarg, AnArgumentOf99CharactersComesWhole) {
  testsupport::FakeHost h;
  h.command = std::string(99, 'k');
  toollib::usehost(h);
  toollib::initio();
  toollib::String s;
  ASSERT_TRUE(toollib::getarg(1, s, toollib::STRING_CAPACITY));
  EXPECT_EQ(s.bytes(), std::string(99, 'k'));
  // 99 characters and the STRING_END take 100 positions, and STRING_CAPACITY as the limit must
  // leave room for both.
  EXPECT_EQ(s[100], toollib::STRING_END);
}

// Each initio builds the list afresh.
TEST(Initio, ASecondInitioStartsAFreshList) {
  testsupport::FakeHost first;
  first.command = "a b c";
  toollib::usehost(first);
  toollib::initio();
  // The second list is shorter than the first, so a count or an argument kept from "a b c" would
  // show up in arguments(), which reads as far as nargs().
  testsupport::FakeHost second;
  second.command = "z";
  toollib::usehost(second);
  toollib::initio();
  EXPECT_EQ(libtest::arguments(), Args{"z"});
}

}  // namespace
