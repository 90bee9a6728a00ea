// isdigit and isalphanum over every character code a tool can meet (EOF_MARK,
// the bytes, NUL_MARK) and beyond, checked against an independent rule: the
// code is one of the characters spelled out below.
#include <gtest/gtest.h>

#include <string_view>

#include "library/text.h"
#include "library/utils.h"

namespace {

using toollib::Char;

constexpr std::string_view DIGITS = "0123456789";
constexpr std::string_view ALPHANUMS =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

bool listed(std::string_view set, int code) {
  return code >= 0 && code < 128 && set.find(static_cast<char>(code)) != std::string_view::npos;
}

TEST(Isdigit, MatchesTheTenDigitsOverEveryCodeFromEofMarkToNulMark) {
  for (int code = toollib::EOF_MARK; code <= toollib::NUL_MARK; ++code) {
    SCOPED_TRACE(code);
    EXPECT_EQ(toollib::isdigit(static_cast<Char>(code)), listed(DIGITS, code));
  }
}

TEST(Isalphanum, MatchesDigitsAndAsciiLettersOverEveryCodeFromEofMarkToNulMark) {
  for (int code = toollib::EOF_MARK; code <= toollib::NUL_MARK; ++code) {
    SCOPED_TRACE(code);
    EXPECT_EQ(toollib::isalphanum(static_cast<Char>(code)), listed(ALPHANUMS, code));
  }
}

TEST(Chars, BothRulesHoldOverTheWholeSixteenBitRange) {
  for (int code = -32768; code <= 32767; ++code) {
    Char c = static_cast<Char>(code);
    ASSERT_EQ(toollib::isdigit(c), listed(DIGITS, code)) << code;
    ASSERT_EQ(toollib::isalphanum(c), listed(ALPHANUMS, code)) << code;
  }
}

// The documented cases, and the neighbours of each range.
TEST(Chars, RejectsTheNamedNonMembers) {
  for (Char c : {Char{'_'}, Char{'/'}, Char{':'}, Char{'@'}, Char{'['}, Char{'`'}, Char{'{'},
                 Char{128}, Char{200}, Char{255}, Char{-1}, Char{-200}, toollib::EOF_MARK,
                 toollib::NUL_MARK, toollib::STRING_END, toollib::LINE_END}) {
    SCOPED_TRACE(c);
    EXPECT_FALSE(toollib::isalphanum(c));
    EXPECT_FALSE(toollib::isdigit(c));
  }
}

}  // namespace
