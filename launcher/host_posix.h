// The entry point's real host.
#pragma once

#include "launcher/launch.h"

namespace launcher {

class PosixHost : public Host {
 public:
  std::string ownpath() override;
  void out(std::string_view text) override;
  void closeout() override;
  void err(std::string_view text) override;
  std::string exec(const std::string& path, const std::vector<std::string>& argv) override;
};

}  // namespace launcher
