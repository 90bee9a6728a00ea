/*
 * Builds the whole report as one string, adding the comment and date lines only when the header
 * has them. The date comes unchecked from unpack_fields, so an impossible one is still shown.
 */
#include "unsqueeze/report.h"

#include <cstdio>

#include "unsqueeze/stamp.h"

namespace detamp {

std::string report_text(std::string_view input, std::string_view output, bool name_given,
                        const Header& header) {
  std::string s = "Input - ";
  s.append(input).append(" , Output - ").append(output).append(" ");
  if (name_given) {
    s.append(", Original - ").append(header.stored_name).append(" \n\n");
  } else {
    s += "\n\n";
  }
  if (!header.comment.empty()) s.append(header.comment).append("\n");
  if (header.kind == HeaderKind::dated) {
    PackedFields f = unpack_fields(header.date, header.time);
    char line[96];
    // %02d sets only a least width: the year 2000 prints as 100.
    std::snprintf(line, sizeof line, "Original file  date %2d/%02d/%02d   time %2d:%02d:%02d \n",
                  f.month, f.day, f.year_shown, f.hour, f.minute, f.second);
    s += line;
  }
  return s;
}

}  // namespace detamp
