// Packed date and time words, as a file system of the old host keeps them.
//
// date: bits 15-9 year - 1980, 8-5 month, 4-0 day;
// time: bits 15-11 hours, 10-5 minutes, 4-0 seconds / 2.
#pragma once

#include <cstdint>
#include <optional>

namespace detamp {

struct Stamp {
  int year = 0;    // full year, 1980 to 2107
  int month = 0;   // 1 to 12
  int day = 0;     // 1 to the month's last day
  int hour = 0;    // 0 to 23
  int minute = 0;  // 0 to 59
  int second = 0;  // 0 to 58, even
};

// The fields as the report shows them, unchecked.
struct PackedFields {
  int year_shown;  // stored year field + 80
  int month, day, hour, minute, second;
};
PackedFields unpack_fields(std::uint16_t date, std::uint16_t time);

// The stamp, or nothing for an impossible value (month 0 or above 12, day 0
// or past the month's end, hour above 23, minute above 59, seconds field
// above 29), which is then not applied.
std::optional<Stamp> unpack_stamp(std::uint16_t date, std::uint16_t time);

}  // namespace detamp
