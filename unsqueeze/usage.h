// The text of the usage screen, which the main flow writes to standard output
// after the host has cleared the screen. The bullet is U+2219 in UTF-8.
#pragma once

#include <string>

namespace detamp {

std::string usage_text();

}  // namespace detamp
