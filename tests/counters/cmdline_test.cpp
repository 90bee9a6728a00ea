// The seven command-line messages and the limits behind them.
// Each message is one line on stderr; the program stops with status 1 before
// its body runs, so nothing reaches stdout, for the counters as for parrox.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/blackbox.h"

namespace counterstest {

using namespace testsupport;
namespace {

const std::string too_many = "Too many arguments";
const std::string too_large = "Command line argument too large";
const std::string syntax = "Command line syntax error";
const std::string redirection = "Re-direction syntax error";
const std::string disk_letter = "Invalid command line filename disk letter";
const std::string filename = "Invalid command line filename";
const std::string filetype = "Invalid command line filetype";

Case echo(std::string name, std::vector<std::string> args, std::string want_out) {
  return Case{std::move(name), "parrox", std::move(args), "", std::move(want_out), "", 0};
}

std::vector<std::string> numbers(int from, int to) {
  std::vector<std::string> all;
  for (int i = from; i <= to; ++i) all.push_back(std::to_string(i));
  return all;
}

std::string joined(const std::vector<std::string>& args) {
  std::string all;
  for (const std::string& a : args) all += (all.empty() ? "" : " ") + a;
  return all;
}

std::vector<Case> syntax_errors() {
  return {
      refused("UnclosedDoubleQuote", "parrox", {"\"abc"}, syntax),
      refused("UnclosedSingleQuote", "parrox", {"'abc"}, syntax),
      refused("UnclosedQuoteInsideAWord", "parrox", {"a\"bc"}, syntax),
      refused("UnclosedQuoteAfterOtherArguments", "parrox", {"a", "b", "'c"}, syntax),
      refused("BackslashAlone", "parrox", {"\\"}, syntax),
      refused("BackslashEndsTheText", "parrox", {"x", "y\\"}, syntax),
      refused("rowtally_UnclosedQuote", "rowtally", {"\"abc"}, syntax),
      refused("termtally_BackslashAtTheEnd", "termtally", {"\\"}, syntax),
      refused("glyphtally_UnclosedQuote", "glyphtally", {"'"}, syntax),
      // A quoted stretch may run over the blank that joins two arguments.
      echo("QuoteClosedInALaterArgument", {"\"a", "b\""}, "a b\n"),
  };
}

std::vector<Case> redirection_errors() {
  return {
      refused("rowtally_BraceAlone", "rowtally", {"{"}, redirection),
      refused("rowtally_BraceThenBlank", "rowtally", {"{", "x"}, redirection),
      refused("rowtally_ClosingBraceAlone", "rowtally", {"}"}, redirection),
      refused("parrox_ClosingBraceThenBlank", "parrox", {"a", "}", "b"}, redirection),
      // The argument holds a quote, so it is not wrapped and the tab stays a separator.
      refused("termtally_BraceThenTab", "termtally", {"{\t'x'"}, redirection),
      refused("glyphtally_ClosingBraceThenTab", "glyphtally", {"}\t'x'"}, redirection),
  };
}

std::vector<Case> limits() {
  const std::string a99(99, 'a');
  const std::string a100(100, 'a');
  return {
      // A word of 99 characters is accepted; one of 100 is not, wherever it
      // stands and however its characters were collected.
      echo("WordOf99CharactersIsAccepted", {a99}, a99 + "\n"),
      echo("QuotedWordOf99CharactersIsAccepted", {"'" + a99 + "'"}, a99 + "\n"),
      echo("DoubledQuoteCountsAsOneCharacter", {std::string(98, 'a') + "''"},
           std::string(98, 'a') + "'\n"),
      refused("WordOf100Characters", "parrox", {a100}, too_large),
      refused("WordOf100CharactersBeforeAnother", "parrox", {a100, "b"}, too_large),
      refused("QuotedWordOf100Characters", "parrox", {"\"" + a100 + "\""}, too_large),
      refused("EscapedWordOf100Characters", "parrox", {repeat("\\a", 100)}, too_large),
      refused("WordOf200Characters", "parrox", {std::string(200, 'b')}, too_large),
      refused("rowtally_WordOf100Characters", "rowtally", {a100}, too_large),

      // The 300th argument is accepted; the 301st is not.
      echo("ThreeHundredArguments", numbers(1, 300), joined(numbers(1, 300)) + "\n"),
      refused("ThreeHundredAndOneArguments", "parrox", numbers(1, 301), too_many),
      refused("termtally_ThreeHundredAndOneArguments", "termtally", numbers(1, 301), too_many),
      // Redirection words are no arguments and do not count toward the limit.
      Case{"RedirectionsDoNotCountAsArguments", "rowtally",
           [&] {
             std::vector<std::string> args = numbers(1, 300);
             args.push_back("{/dev/null");
             return args;
           }(),
           "", "0\n", "", 0},
  };
}

std::vector<Case> pattern_errors() {
  return {
      refused("DigitBeforeColon", "parrox", {"1:*"}, disk_letter),
      refused("QuestionMarkBeforeColon", "parrox", {"?:x"}, disk_letter),
      refused("rowtally_DigitBeforeColon", "rowtally", {"9:a?"}, disk_letter),
      // This host has no disk letters: a pattern naming one matches nothing.
      echo("DiskLetterPatternMatchesNothing", {"a", "b:*", "c"}, "a c\n"),
      echo("CapitalDiskLetterIsAccepted", {"A:*.*"}, ""),

      refused("NineNameCharacters", "parrox", {"abcdefghi*"}, filename),
      refused("NineNamePositions", "parrox", {"abcdefgh?"}, filename),
      refused("NameCharacterAfterStar", "parrox", {"*x"}, filename),
      refused("NineNameCharactersAfterADisk", "parrox", {"a:abcdefghi*"}, filename),
      echo("EightNamePositionsAreAccepted", {"abcdefg?"}, ""),

      refused("FourTypeCharacters", "parrox", {"a.abcd*"}, filetype),
      refused("FourTypePositions", "parrox", {"a.abc?"}, filetype),
      refused("TypeCharacterAfterStar", "parrox", {"a.*x"}, filetype),
      refused("SecondDotCountsAsAType", "parrox", {"x.b.c?"}, filetype),
      echo("ThreeTypePositionsAreAccepted", {"a.ab?"}, ""),
  };
}

TEST(Cmdline, UnclosedQuoteOrFinalBackslashIsASyntaxError) { checkall(syntax_errors()); }

TEST(Cmdline, BraceWithoutANameIsARedirectionError) { checkall(redirection_errors()); }

TEST(Cmdline, Accepts99CharactersAnd300Arguments) { checkall(limits()); }

TEST(Cmdline, RefusesBadPatternsAndIgnoresDiskLetters) { checkall(pattern_errors()); }

}  // namespace
}  // namespace counterstest
