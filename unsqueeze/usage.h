// The usage screen.
//
// On a terminal the screen is cleared first and the cursor put at the top
// left corner, with the terminal's escape sequences; into a file or a pipe
// only the text goes. The bullet is U+2219 in UTF-8.
#pragma once

#include <string>

namespace detamp {

std::string usage_text(bool to_terminal);

}  // namespace detamp
