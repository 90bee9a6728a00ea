/*
 * Counts the arguments listed so far, even while scanning still adds some.
 */
#include "library/cmdline.h"
#include "library/cmdline/args.h"

namespace toollib {

int nargs() { return static_cast<int>(detail::arglist().size()); }

}  // namespace toollib
