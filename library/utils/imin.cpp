/*
 * Compares once; equal arguments return b, which is the same value.
 */
#include "library/utils.h"

namespace toollib {

int imin(int a, int b) { return a < b ? a : b; }

}  // namespace toollib
