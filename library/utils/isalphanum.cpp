/*
 * Compares against ASCII ranges, so EOF_MARK, NUL_MARK and accented letters give false.
 */
#include "library/utils.h"

namespace toollib {

bool isalphanum(Char c) { return isdigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace toollib
