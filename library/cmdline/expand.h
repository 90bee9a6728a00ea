// Wildcard expansion of one pattern word into the argument list.
#pragma once

#include "library/text.h"

namespace toollib::detail {

// Adds the names of the files in the current directory that match word (its
// first n characters), in ascending order among themselves, after the
// arguments already listed.
void expand(const String& word, int n);

}  // namespace toollib::detail
