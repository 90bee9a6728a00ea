#include "library/host.h"

namespace toollib {

namespace {
Host* current = nullptr;
}

Host& host() { return *current; }

void usehost(Host& h) { current = &h; }

}  // namespace toollib
