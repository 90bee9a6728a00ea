// The one thing rotix and ixlay share: the fold marker that rotix writes where
// an input line ended and at whose first occurrence ixlay splits a rotation.
#pragma once

#include "library/text.h"

namespace permindex {

inline constexpr toollib::Char ROT_MARK = '$';

}  // namespace permindex
