// detamp: restores one squeezed file.
#include <string>
#include <vector>

#include "unsqueeze/detamp.h"
#include "unsqueeze/host_posix.h"

int main(int argc, char** argv) {
  bool stdout_closed = false;
  if (!detamp::PosixHost::open_standard_streams(stdout_closed)) return 1;
  detamp::PosixHost host(stdout_closed);
  // With argc of 0, argv + 1 would lie past argv + argc, which is no valid range for the vector.
  std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  return detamp::run(words, host);
}
