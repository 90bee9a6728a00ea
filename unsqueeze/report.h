// The report written before the output is created: input and output names,
// the stored name when an output name was typed, the comment line and, for a
// dated header, the stored date and time.
#pragma once

#include <string>
#include <string_view>

#include "unsqueeze/format.h"

namespace detamp {

std::string report_text(std::string_view input, std::string_view output, bool name_given,
                        const Header& header);

}  // namespace detamp
