#include <filesystem>

#include "launcher/launch.h"

namespace launcher {

// The entry point and the programs keep their places relative to each
// other, so the private directory follows the prefix wherever it is.
std::string privatedir(const std::string& ownpath) {
  std::filesystem::path own(ownpath);
  return (own.parent_path() / BRACETOOLS_PRIVATE_FROM_BIN).lexically_normal().string();
}

}  // namespace launcher
