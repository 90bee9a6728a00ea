// The argument list that initio builds and getarg reads.
#pragma once

#include <vector>

#include "library/text.h"

namespace toollib::detail {

std::vector<String>& arglist();

}  // namespace toollib::detail
