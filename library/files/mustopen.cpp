/*
 * Hands open's result to orstop, which ends the program on FD_FAILED.
 */
#include "library/files.h"

#include "library/files/named.h"

namespace toollib {

int mustopen(const String& name, int mode) {
  return detail::orstop(open(name, mode), name, MSG_CANNOT_OPEN);
}

}  // namespace toollib
