// itoc, putdec and decimal. Counts are 64-bit here, so itoc takes a 64-bit
// value: the whole range, its two ends included, is written exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "harness.h"
#include "library/streams.h"
#include "library/utils.h"

namespace {

constexpr std::int64_t INT64MIN = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t INT64MAX = std::numeric_limits<std::int64_t>::max();

struct ItocCase {
  std::int64_t n;
  std::string_view want;
};

// The values sit where the digit count changes (9 and 10, 99 and 100) and at the edges of 16, 32
// and 64 bits. 4294967296 is 2^32, which would come out as 0 if cut to 32 bits. INT64MIN has no
// positive counterpart in 64 bits, so negating it first would overflow; INT64MIN + 1 is the lowest
// value that can be negated.
constexpr ItocCase ITOC_CASES[] = {
    {0, "0"},
    {7, "7"},
    {9, "9"},
    {10, "10"},
    {99, "99"},
    {100, "100"},
    {-1, "-1"},
    {-9, "-9"},
    {-10, "-10"},
    {-12, "-12"},
    {1234, "1234"},
    {32767, "32767"},
    {-32768, "-32768"},
    {32768, "32768"},
    {65536, "65536"},
    {4294967296, "4294967296"},
    {INT64MAX, "9223372036854775807"},
    {INT64MIN, "-9223372036854775808"},
    {INT64MIN + 1, "-9223372036854775807"},
};

TEST(Itoc, WritesTheDecimalFormAndReturnsThePositionOfStringEnd) {
  for (const ItocCase& c : ITOC_CASES) {
    SCOPED_TRACE(c.n);
    // The string starts full of 'z', so a cell written beyond the STRING_END would show. Positions
    // count from 1: -12 fills cells 1 to 3, its STRING_END is in cell 4, and cell 5 must still be
    // 'z'.
    toollib::String s(std::string(99, 'z'));
    int end = toollib::itoc(c.n, s, 1);
    EXPECT_EQ(end, 1 + static_cast<int>(c.want.size()));
    EXPECT_EQ(s[end], toollib::STRING_END);
    EXPECT_EQ(s.bytes(), c.want);
    EXPECT_EQ(s[end + 1], 'z') << "wrote past its STRING_END";
  }
}

// The documented examples.
TEST(Itoc, DocumentedExamples) {
  toollib::String s;
  EXPECT_EQ(toollib::itoc(0, s, 1), 2);
  EXPECT_EQ(s.bytes(), "0");
  EXPECT_EQ(toollib::itoc(-12, s, 1), 4);
  EXPECT_EQ(s.bytes(), "-12");
  EXPECT_EQ(toollib::itoc(32767, s, 1), 6);
  EXPECT_EQ(s.bytes(), "32767");
}

TEST(Itoc, WritesFromPositionIAndLeavesTheCellsBeforeIt) {
  toollib::String s("abcd");
  // Cell 5 is just after "abcd", so this appends: "42" goes in cells 5 and 6 and the STRING_END in
  // 7.
  EXPECT_EQ(toollib::itoc(42, s, 5), 7);
  EXPECT_EQ(s.bytes(), "abcd42");
  // Writing in the middle replaces cells 3 and 4 and puts the STRING_END in cell 5, which cuts off
  // the "42" written before.
  EXPECT_EQ(toollib::itoc(-7, s, 3), 5);
  EXPECT_EQ(s.bytes(), "ab-7");
}

TEST(Itoc, TheMostNegativeValueFitsAtTheEndOfAString) {
  toollib::String s(std::string(78, 'x'));
  // The 20 characters, sign included, take cells 79 to 98, and the STRING_END cell 99.
  EXPECT_EQ(toollib::itoc(INT64MIN, s, 79), 99);
  EXPECT_EQ(s.bytes(), std::string(78, 'x') + "-9223372036854775808");
}

struct PutdecCase {
  std::int64_t n;
  int w;
  std::string_view want;
};

// w is a least width: a number longer than it is written whole, and a w of zero or less adds no
// blanks. The minus sign counts as part of the width, so -42 in a field of 5 gets two blanks, not
// three.
constexpr PutdecCase PUTDEC_CASES[] = {
    {7, 3, "  7"},
    {1234, 2, "1234"},
    {-5, 1, "-5"},
    {0, 1, "0"},
    {0, 0, "0"},
    {0, -3, "0"},
    {5, 1, "5"},
    {123, 3, "123"},
    {123, 4, " 123"},
    {42, 5, "   42"},
    {-42, 5, "  -42"},
    {-42, 3, "-42"},
    {32767, 1, "32767"},
    {-32768, 7, " -32768"},
    {INT64MAX, 25, "      9223372036854775807"},
    {INT64MIN, 0, "-9223372036854775808"},
    {INT64MIN, 21, " -9223372036854775808"},
};

TEST(Putdec, WritesTheNumberRightAlignedInAFieldOfW) {
  for (const PutdecCase& c : PUTDEC_CASES) {
    SCOPED_TRACE(testing::Message() << "putdec(" << c.n << ", " << c.w << ")");
    testsupport::FakeHost h;
    toollib::usehost(h);
    toollib::initio();
    toollib::putdec(c.n, c.w);
    toollib::flush(0);
    EXPECT_EQ(h.out, c.want);
    EXPECT_EQ(h.err, "");
  }
}

// decimal writes into a buffer what putdec writes to standard output.
TEST(Decimal, WritesWhatPutdecWrites) {
  for (const PutdecCase& c : PUTDEC_CASES) {
    SCOPED_TRACE(testing::Message() << "decimal(" << c.n << ", " << c.w << ")");
    // It must hold the widest case, 25 characters. The text is taken by the returned length, so no
    // terminator is needed.
    char buf[32];
    std::size_t len = toollib::decimal(c.n, c.w, buf);
    EXPECT_EQ(std::string_view(buf, len), c.want);
  }
}

// The field is not bounded by a String: the blanks are written one by one.
TEST(Putdec, AWideFieldGivesOneLongLine) {
  testsupport::FakeHost h;
  toollib::usehost(h);
  toollib::initio();
  toollib::putdec(9, 300);
  toollib::putc(toollib::LINE_END);
  toollib::flush(0);
  // The digit takes one place of the 300, leaving 299 blanks.
  EXPECT_EQ(h.out, std::string(299, ' ') + "9\n");
}

TEST(Putdec, WritesToStandardOutputEvenWhenRedirected) {
  testsupport::FakeHost h;
  // The command has to be set before initio, which scans it and sends standard output to the file
  // count; h.out then stays empty.
  h.command = "}count";
  toollib::usehost(h);
  toollib::initio();
  toollib::putdec(12, 4);
  toollib::flush(0);
  EXPECT_EQ(h.files["count"], "  12");
  EXPECT_EQ(h.out, "");
}

}  // namespace
