// bracetools: runs a private program of the family by name.
#include <string>
#include <vector>

#include "launcher/host_posix.h"
#include "launcher/launch.h"

int main(int argc, char** argv) {
  launcher::PosixHost host(argc > 0 ? argv[0] : "");
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return launcher::launch(args, host);
}
