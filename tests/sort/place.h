// A place for a black-box run of sort: a working directory and a TMPDIR of
// the test's own, and a watchdog, so that a hang fails instead of stalling.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/run.h"

namespace sorttest {

struct Place {
  testsupport::TempDir cwd;
  testsupport::TempDir tmp;
  testsupport::RunOptions options(std::string input = "") const {
    testsupport::RunOptions o;
    o.input = std::move(input);
    o.cwd = cwd.path();
    o.env = {"TMPDIR=" + tmp.path().string()};
    o.watchdog_seconds = 60;
    return o;
  }
};

// Everything under dir, as paths relative to it.
inline std::vector<std::string> entries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    names.push_back(std::filesystem::relative(e.path(), dir).string());
  return names;
}

}  // namespace sorttest
