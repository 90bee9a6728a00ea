#include <new>
#include <string>

#include "library/cmdline.h"
#include "library/streams.h"

namespace toollib {

namespace {

// A failed host service, or memory run out: one line naming the program and
// the reason goes straight to the console, whatever is pending there, and
// what else is pending is written if it still can be. Memory is short, but
// what the body held has been given back by the time this runs.
int failure(Host& h, const std::string& reason) {
  std::string line = h.programname() + ": " + reason + "\n";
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

int run_filter(Host& h, void (*body)(), int firstinput) {
  usehost(h);
  try {
    initio(firstinput);
    body();
    flush(0);
    closeoutputs();
    return 0;
  } catch (const ExitProgram& e) {
    return e.status;
  } catch (const HostError& e) {
    return failure(h, e.what());
  } catch (const std::bad_alloc&) {
    return failure(h, std::string(MSG_NO_MEMORY));
  }
}

int run_filter(int argc, char** argv, void (*body)(), int firstinput) {
  PosixHost h(argc, argv);
  return run_filter(h, body, firstinput);
}

}  // namespace toollib
