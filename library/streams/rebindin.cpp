#include <optional>
#include <string>

#include "library/cmdline.h"
#include "library/streams.h"

namespace toollib {

// A file that standard output writes to is refused rather than read while it
// grows.
void rebindin(const String& name) {
  std::string path = name.bytes();
  std::unique_ptr<HostFile> file = host().openread(path);
  std::optional<FileId> id = file->id();
  if (id && id == detail::hostfile(FD_STDOUT).id()) error(path + std::string(MSG_SAME_FILE));
  detail::bind(FD_STDIN, std::move(file), MODE_READ);
}

}  // namespace toollib
