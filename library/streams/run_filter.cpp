#include "library/cmdline.h"
#include "library/streams.h"

namespace toollib {

namespace {

// A failed host service: its line goes straight to the console, whatever is
// pending there, and what else is pending is written if it still can be.
int hostfailure(Host& h, const HostError& e) {
  std::string line = std::string(e.what()) + "\n";
  try {
    flush(FD_STDERR);
  } catch (const HostError&) {
  }
  try {
    h.console()->write(reinterpret_cast<const unsigned char*>(line.data()), line.size());
    flush(0);
  } catch (const HostError&) {
  }
  return 1;
}

// Closes every output the descriptor table holds, standard output among
// them, once all is written: what the system reports only at close is a
// write failure like any other.
void closeoutputs() {
  for (int fd = FD_STDOUT; fd <= FD_MAX; ++fd) {
    if (fd != FD_STDERR && detail::fdtable[fd].mode == MODE_WRITE) detail::release(fd)->close();
  }
}

}  // namespace

int run_filter(Host& h, void (*body)()) {
  usehost(h);
  try {
    initio();
    body();
    flush(0);
    closeoutputs();
    return 0;
  } catch (const ExitProgram& e) {
    return e.status;
  } catch (const HostError& e) {
    return hostfailure(h, e);
  }
}

int run_filter(int argc, char** argv, void (*body)()) {
  PosixHost h(argc, argv);
  return run_filter(h, body);
}

}  // namespace toollib
