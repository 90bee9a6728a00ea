// The argument list that initio builds and getarg reads.
#pragma once

#include <vector>

#include "library/text.h"

namespace toollib::detail {

std::vector<String>& arglist();

// Appends one argument; more than MAX_ARGS stops the program.
void addarg(const String& arg);

}  // namespace toollib::detail
