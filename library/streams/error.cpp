/*
 * Writes message as a line to FD_STDERR, flushes pending output and leaves by throwing
 * ExitProgram.
 */
#include "library/streams.h"

namespace toollib {

void error(std::string_view message) {
  for (char ch : message) putcf(static_cast<unsigned char>(ch), FD_STDERR);
  putcf(LINE_END, FD_STDERR);
  flush(0);
  throw ExitProgram{1};
}

}  // namespace toollib
