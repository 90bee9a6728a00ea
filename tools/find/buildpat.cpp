/*
 * Takes scanpat's end position, 0 for an illegal pattern, as success.
 */
#include "tools/find/pattern.h"

namespace findtool {

bool buildpat(const String& arg, String& pat) {
  return scanpat(arg, 1, toollib::STRING_END, pat) > 0;
}

}  // namespace findtool
