// detamp: restores one squeezed file.
#include <string>
#include <vector>

#include "unsqueeze/detamp.h"
#include "unsqueeze/host_posix.h"

int main(int argc, char** argv) {
  if (!detamp::PosixHost::open_standard_streams()) return 1;
  detamp::PosixHost host;
  std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  return detamp::run(words, host);
}
