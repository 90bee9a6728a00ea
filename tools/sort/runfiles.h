// Run files: their names and their creation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "library/streams.h"
#include "tools/sort/failures.h"

namespace sorttool {

// The name of run file n: "stemp" and n in decimal.
std::string runname(std::int64_t n);

// Creates run file n (openwrite, then truncate); none, with the failure
// noted, when it cannot be created.
std::optional<toollib::BlockWriter> newrun(std::int64_t n, Failures& failures);

}  // namespace sorttool
