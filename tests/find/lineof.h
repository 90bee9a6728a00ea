// The library Line that holds the given bytes, for the tests of find's
// matchers.
#pragma once

#include <string>

#include "library/text.h"

namespace findtest {

inline toollib::Line lineof(const std::string& bytes) {
  toollib::Line lin;
  auto p = reinterpret_cast<const unsigned char*>(bytes.data());
  lin.append(p, p + bytes.size());
  return lin;
}

}  // namespace findtest
