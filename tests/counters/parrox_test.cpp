// parrox: its arguments as initio collected them, on one line. Here it probes
// the command-line language: words, quotes, the escape, and the
// rule that rebuilds the command text from argv (arguments joined by
// blanks; one holding a blank or tab and no quote is wrapped in double quotes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/blackbox.h"

namespace counterstest {

using namespace testsupport;
namespace {

Case echo(std::string name, std::vector<std::string> args, std::string want_out) {
  return Case{std::move(name), "parrox", std::move(args), "", std::move(want_out), "", 0};
}

std::vector<Case> words() {
  return {
      // No arguments: nothing at all, not even a line end.
      echo("NoArgumentsWritesNothing", {}, ""),
      echo("OneArgument", {"hello"}, "hello\n"),
      echo("ArgumentsSeparatedBySingleBlanks", {"a", "b", "c"}, "a b c\n"),
      // The documented example: a, then b and c quoted together, then d.
      echo("QuotedWordsSplitLikeTheRest", {"a", "\"b c\"", "d"}, "a b c d\n"),
      // An argument with a blank and no quote is wrapped, so it stays one word.
      echo("ArgumentWithABlankStaysOneWord", {"x y"}, "x y\n"),
      echo("ArgumentWithATabStaysOneWord", {"x\ty"}, "x\ty\n"),
      echo("ArgumentWithTwoBlanksKeepsThem", {"x  y"}, "x  y\n"),
      // No options are added to any program.
      echo("HelpIsAnArgument", {"--help"}, "--help\n"),
      echo("DashesAreArguments", {"-", "--", "-x"}, "- -- -x\n"),
      // An empty argument adds nothing: no command line yields an empty argument.
      echo("EmptyArgumentAddsNothing", {"a", "", "b"}, "a b\n"),
      echo("OnlyEmptyArgumentsWriteNothing", {"", ""}, ""),
      // An argument holding a quote is passed unchanged, so its own blanks and
      // tabs separate words, in any number, leading and trailing ones included.
      echo("BlanksInAQuotedArgumentSeparate", {"'q'  a   b "}, "q a b\n"),
      echo("TabsInAQuotedArgumentSeparate", {"\t'q'\tr\t\t"}, "q r\n"),
      echo("LeadingBlanksGiveNoEmptyArgument", {"   'y'"}, "y\n"),

      // Bytes 255 and other high bytes in arguments pass through unchanged.
      echo("Byte255PassesThrough", {"\xff"}, "\xff\n"),
      echo("HighBytesPassThrough", {"\x80\xa0\xe9\xfe\xff", "caf\xc3\xa9"},
           "\x80\xa0\xe9\xfe\xff caf\xc3\xa9\n"),
      echo("ControlBytesPassThrough", {"\x01\x1a\r\x7f"}, "\x01\x1a\r\x7f\n"),
      // "<" and ">" are ordinary argument characters.
      echo("AngleBracketsAreOrdinary", {"<in", ">out", "a>b"}, "<in >out a>b\n"),
      // A brace that is not at the start of a word is an ordinary character.
      echo("BraceInsideAWordIsOrdinary", {"x}y", "x{y"}, "x}y x{y\n"),
      // In a word without wildcards ":" is never examined.
      echo("ColonWithoutWildcardIsOrdinary", {"1:x", "a:b"}, "1:x a:b\n"),
  };
}

std::vector<Case> quotes() {
  return {
      echo("DoubleQuotesAreRemoved", {"\"abc\""}, "abc\n"),
      echo("SingleQuotesAreRemoved", {"'abc'"}, "abc\n"),
      // Quotes join with what is around them: a"b c"d is the one word "ab cd".
      echo("QuotesJoinWithTheirNeighbours", {"a\"b c\"d"}, "ab cd\n"),
      echo("QuotedStretchesJoin", {"'a'\"b\"'c'"}, "abc\n"),
      // Two equal quotes in a row give that quote character.
      echo("TwoDoubleQuotesGiveADoubleQuote", {"\"\""}, "\"\n"),
      echo("TwoSingleQuotesGiveASingleQuote", {"''"}, "'\n"),
      echo("DoubledQuoteInsideAWord", {"it''s"}, "it's\n"),
      // The other quote is literal inside a quoted stretch.
      echo("SingleQuoteInsideDoubleQuotes", {"\"'\""}, "'\n"),
      echo("DoubleQuoteInsideSingleQuotes", {"'\"'"}, "\"\n"),
      // Inside quotes everything is literal: blanks, backslash, braces, wildcards.
      echo("QuotedBlanksStay", {"'a  b'"}, "a  b\n"),
      echo("QuotedBackslashIsLiteral", {"'a\\b'"}, "a\\b\n"),
      echo("QuotedBraceIsNoRedirection", {"'{x'", "\"}y\""}, "{x }y\n"),
      echo("QuotedStarIsNoPattern", {"'*'", "\"?\""}, "* ?\n"),
      // The wrapping quotes make a backslash in a spaced argument literal.
      echo("BackslashInAWrappedArgumentIsLiteral", {"a\\ b"}, "a\\ b\n"),
  };
}

std::vector<Case> escapes() {
  return {
      echo("BackslashEscapesAStar", {"\\*"}, "*\n"),
      echo("BackslashEscapesAQuestionMark", {"a\\?"}, "a?\n"),
      echo("BackslashEscapesABackslash", {"\\\\"}, "\\\n"),
      echo("BackslashEscapesAQuote", {"\\\"", "\\'"}, "\" '\n"),
      echo("BackslashEscapesABrace", {"\\{x", "\\}y"}, "{x }y\n"),
      echo("BackslashEscapesALetter", {"\\a\\b"}, "ab\n"),
      // An escaped blank joins the words around it: two of them give one word
      // with two blanks, which separate words could never show.
      echo("BackslashEscapesTheSeparatingBlanks", {"a\\", "\\", "b"}, "a  b\n"),
      echo("BackslashBeforeAnArgumentBlankStartsAWord", {"\\", "b"}, " b\n"),
  };
}

TEST(Parrox, EchoesItsArgumentsSeparatedByBlanks) { checkall(words()); }

TEST(Parrox, RemovesQuotesAndKeepsWhatTheyHold) { checkall(quotes()); }

TEST(Parrox, TakesTheCharacterAfterABackslashLiterally) { checkall(escapes()); }

}  // namespace
}  // namespace counterstest
