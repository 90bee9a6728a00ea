// What open, create and remove share: the host name of a String and the
// lowest free descriptor.
#pragma once

#include <string>

#include "library/text.h"

namespace toollib::detail {

// The name's characters (low 8 bits) up to its STRING_END, less trailing blanks.
std::string hostname(const String& name);

// The lowest descriptor 4..10 in MODE_FREE, or FD_FAILED.
int freedescriptor();

}  // namespace toollib::detail
