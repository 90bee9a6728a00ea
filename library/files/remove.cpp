#include "library/files.h"

#include "library/files/named.h"
#include "library/host.h"

namespace toollib {

// A file that cannot be deleted stops the program with the host's reason.
void remove(const String& name) { host().deletefile(detail::hostname(name)); }

}  // namespace toollib
