/*
 * Hands create's result to orstop, which ends the program on FD_FAILED.
 */
#include "library/files.h"

#include "library/files/named.h"

namespace toollib {

int mustcreate(const String& name, int mode) {
  return detail::orstop(create(name, mode), name, MSG_CANNOT_CREATE);
}

}  // namespace toollib
