// Packed dates and times: the fields, and which values can be applied.
#include "unsqueeze/stamp.h"

#include <gtest/gtest.h>

#include "tests/unsqueeze/squeezer.h"

namespace detamp {
namespace {

using squeezer::pack_date;
using squeezer::pack_time;

TEST(UnpackStamp, AcceptsPossibleDatesAndTimesOnly) {
  struct Case {
    const char* name;
    std::uint16_t date, time;
    bool valid;
  };
  // pack_date() and pack_time() check nothing, so impossible values can be packed too.
  auto d = [](int y, int m, int day) { return pack_date(y, m, day); };
  auto t = [](int h, int m, int s) { return pack_time(h, m, s); };
  // The bad values still fit their fields (month 13 in four bits, hour 24 in five, minute 60 in
  // six), so each reaches unpack_stamp() unchanged. The latest year is 1980 + 127. A seconds field
  // of 30 would mean second 60, which is why it is set directly.
  const Case cases[] = {
      {"ordinary", d(1985, 6, 15), t(13, 45, 30), true},
      {"earliest", d(1980, 1, 1), t(0, 0, 0), true},
      {"latest", d(2107, 12, 31), t(23, 59, 58), true},
      {"leap day", d(1984, 2, 29), t(12, 0, 0), true},
      {"leap day in 2000", d(2000, 2, 29), t(12, 0, 0), true},
      {"no leap day in 2100", d(2100, 2, 29), t(12, 0, 0), false},
      {"no leap day in 1981", d(1981, 2, 29), t(12, 0, 0), false},
      {"February 30", d(1984, 2, 30), t(12, 0, 0), false},
      {"April 31", d(1990, 4, 31), t(12, 0, 0), false},
      {"month 0", d(1990, 0, 1), t(12, 0, 0), false},
      {"month 13", d(1990, 13, 1), t(12, 0, 0), false},
      {"day 0", d(1990, 5, 0), t(12, 0, 0), false},
      {"hour 24", d(1990, 5, 1), t(24, 0, 0), false},
      {"minute 60", d(1990, 5, 1), t(12, 60, 0), false},
      {"seconds field 30", d(1990, 5, 1), static_cast<std::uint16_t>(t(12, 0, 0) | 30), false},
      {"all ones", 0xFFFF, 0xFFFF, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(unpack_stamp(c.date, c.time).has_value(), c.valid);
  }
  // The second is even, so halving it in the packed time loses nothing.
  std::optional<Stamp> s = unpack_stamp(d(1985, 6, 15), t(13, 45, 30));
  // Must stop the test here on failure, as the lines below dereference s.
  ASSERT_TRUE(s);
  EXPECT_EQ(s->year, 1985);
  EXPECT_EQ(s->month, 6);
  EXPECT_EQ(s->day, 15);
  EXPECT_EQ(s->hour, 13);
  EXPECT_EQ(s->minute, 45);
  EXPECT_EQ(s->second, 30);
}

// Unlike unpack_stamp(), unpack_fields() returns values even for an impossible stamp.
TEST(UnpackFields, ShowsTheYearAsTheStoredFieldPlus80) {
  EXPECT_EQ(unpack_fields(pack_date(1985, 1, 2), 0).year_shown, 85);
  // The stored field is 21, so 101 is shown: the year is not cut to two digits.
  EXPECT_EQ(unpack_fields(pack_date(2001, 1, 2), 0).year_shown, 101);
  // With all bits set each field shows its largest value; the seconds field of 31 doubles to 62.
  PackedFields f = unpack_fields(0xFFFF, 0xFFFF);
  EXPECT_EQ(f.month, 15);
  EXPECT_EQ(f.day, 31);
  EXPECT_EQ(f.hour, 31);
  EXPECT_EQ(f.minute, 63);
  EXPECT_EQ(f.second, 62);
}

}  // namespace
}  // namespace detamp
