// The report lines before the output is created.
#include "unsqueeze/report.h"

#include <gtest/gtest.h>

#include "tests/unsqueeze/squeezer.h"

namespace detamp {
namespace {

TEST(ReportText, NamesInputOutputAndWhatTheHeaderTells) {
  Header plain;
  plain.stored_name = "notes.txt";
  // Each header starts as a copy of the one before, so the cases differ only in the fields set
  // here.
  Header dated = plain;
  dated.kind = HeaderKind::dated;
  dated.date = squeezer::pack_date(1985, 3, 7);
  dated.time = squeezer::pack_time(9, 5, 4);
  Header commented = dated;
  commented.comment = "Quarterly figures";
  commented.date = squeezer::pack_date(2001, 11, 30);
  commented.time = squeezer::pack_time(23, 59, 58);

  struct Case {
    const char* name;
    const Header* header;
    // True when the user named the output; then the stored name is shown as "Original", in the
    // case it was stored in.
    bool name_given;
    std::string want;
  };
  // The year is printed as years since 1900, so 1985 gives 85 and 2001 gives 101. Month and hour
  // are padded with a space, day, minute and second with a zero: " 3/07/85" and " 9:05:04". A
  // comment stands on its own line before the date.
  const Case cases[] = {
      {"plain, stored name used", &plain, false, "Input - in.sq , Output - NOTES.TXT \n\n"},
      {"plain, name given", &plain, true,
       "Input - in.sq , Output - NOTES.TXT , Original - notes.txt \n\n"},
      {"dated", &dated, false,
       "Input - in.sq , Output - NOTES.TXT \n\n"
       "Original file  date  3/07/85   time  9:05:04 \n"},
      {"dated with a comment", &commented, true,
       "Input - in.sq , Output - NOTES.TXT , Original - notes.txt \n\n"
       "Quarterly figures\n"
       "Original file  date 11/30/101   time 23:59:58 \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(report_text("in.sq", "NOTES.TXT", c.name_given, *c.header), c.want);
  }
}

}  // namespace
}  // namespace detamp
