/*
 * Unpacks date and time words; unpack_stamp adds range checks to what unpack_fields returns.
 */
#include "unsqueeze/stamp.h"

namespace detamp {

namespace {

int days_in_month(int year, int month) {
  static constexpr int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : DAYS[month - 1];
}

}  // namespace

PackedFields unpack_fields(std::uint16_t date, std::uint16_t time) {
  // Date 0x1421 gives year 10 + 80 = 90, month 1, day 1.
  return PackedFields{(date >> 9) + 80,       (date & 0x1E0) >> 5, date & 0x1F,
                      time >> 11,             (time & 0x7E0) >> 5, (time & 0x1F) * 2};
}

std::optional<Stamp> unpack_stamp(std::uint16_t date, std::uint16_t time) {
  PackedFields f = unpack_fields(date, time);
  Stamp s{f.year_shown + 1900, f.month, f.day, f.hour, f.minute, f.second};
  // This test must precede the day test, since days_in_month indexes its table with month - 1.
  if (s.month < 1 || s.month > 12) return std::nullopt;
  if (s.day < 1 || s.day > days_in_month(s.year, s.month)) return std::nullopt;
  // Seconds fields 30 and 31 double to 60 and 62 and are refused here.
  if (s.hour > 23 || s.minute > 59 || s.second > 58) return std::nullopt;
  return s;
}

}  // namespace detamp
