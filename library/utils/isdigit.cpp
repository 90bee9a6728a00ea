/*
 * A single range check, independent of locale; EOF_MARK and NUL_MARK fall outside it.
 */
#include "library/utils.h"

namespace toollib {

bool isdigit(Char c) { return c >= '0' && c <= '9'; }

}  // namespace toollib
