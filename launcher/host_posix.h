// The entry point's real host.
#pragma once

#include <string>
#include <utility>

#include "launcher/launch.h"

namespace launcher {

class PosixHost : public Host {
 public:
  // argv0: the name the program was started by, the last way to find it.
  explicit PosixHost(std::string argv0) : argv0_(std::move(argv0)) {}
  std::string ownpath() override;
  void out(std::string_view text) override;
  void closeout() override;
  void err(std::string_view text) override;
  std::string exec(const std::string& path, const std::vector<std::string>& argv) override;

 private:
  std::string argv0_;
};

}  // namespace launcher
