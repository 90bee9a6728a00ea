/*
 * Appends before counting, so 300 arguments pass and the 301st stops the program.
 */
#include "library/cmdline.h"
#include "library/cmdline/args.h"
#include "library/streams.h"

namespace toollib::detail {

void addarg(const String& arg) {
  arglist().push_back(arg);
  if (nargs() > MAX_ARGS) error(MSG_TOO_MANY_ARGS);
}

}  // namespace toollib::detail
