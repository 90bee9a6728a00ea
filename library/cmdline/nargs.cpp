#include "library/cmdline.h"
#include "library/cmdline/args.h"

namespace toollib {

namespace detail {

std::vector<String>& arglist() {
  static std::vector<String> list;
  return list;
}

}  // namespace detail

int nargs() { return static_cast<int>(detail::arglist().size()); }

}  // namespace toollib
