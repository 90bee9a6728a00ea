// The one way a run of detamp stops early.
//
// Routines deep in the decoder and the header reader throw Failure with the
// complete message text; the main flow writes it to the error stream and ends
// with status 1. Nothing below the main flow calls exit(), so the decoder can
// be driven by tests and the fuzz target without ending the process.
#pragma once

#include <string>
#include <utility>

namespace detamp {

struct Failure {
  explicit Failure(std::string text) : message(std::move(text)) {}
  std::string message;  // written as it is, line end included
};

}  // namespace detamp
