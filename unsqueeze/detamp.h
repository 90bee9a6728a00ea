// The main flow of detamp: usage test, banner, command words, input, header,
// naming, report, output, restoring loop and finish.
//
// Returns the exit status: 0 when the data were restored and the checksum
// agrees; 1 for the usage screen, every refusal and failure, and a checksum
// mismatch (the complete file is kept then). Every refusal comes before the
// output exists; after that, a failure removes the unfinished file.
#pragma once

#include <string>
#include <vector>

#include "unsqueeze/host.h"

namespace detamp {

// `words` are the command words after the program name.
int run(const std::vector<std::string>& words, Host& host);

}  // namespace detamp
