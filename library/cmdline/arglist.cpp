/*
 * Keeps one list for the whole process, created on first call.
 */
#include "library/cmdline/args.h"

namespace toollib::detail {

std::vector<String>& arglist() {
  static std::vector<String> list;
  return list;
}

}  // namespace toollib::detail
