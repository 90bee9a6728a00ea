// What the named-file routines share: the host name of a String, the lowest
// free descriptor, and the stop of mustopen and mustcreate.
#pragma once

#include <string>
#include <string_view>

#include "library/text.h"

namespace toollib::detail {

// The name's characters (low 8 bits) up to its STRING_END, less trailing blanks.
std::string hostname(const String& name);

// The lowest descriptor 4..10 in MODE_FREE, or FD_FAILED.
int freedescriptor();

// fd, unless it is FD_FAILED: then the name, then message, as one line on the
// error stream, and the end of the program.
int orstop(int fd, const String& name, std::string_view message);

}  // namespace toollib::detail
