// The install of this build, staged once per test program under a temporary
// DESTDIR with the prefix /usr, as the package has it, under the umask 000 so
// that every mode in the tree is one the install chose.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "tests/support/run.h"

namespace staged {

class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (stage_) return;
    stage_ = std::make_unique<testsupport::TempDir>();
    testsupport::RunOptions options;
    options.env = {"DESTDIR=" + stage_->path().string()};
    testsupport::Result r = testsupport::run(
        "/bin/sh",
        {"-c", "umask 000 && exec \"$0\" --install \"$1\" --prefix /usr", CMAKE_COMMAND, BUILD_DIR},
        options);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  static std::filesystem::path prefix() { return stage_->path() / "usr"; }
  static std::filesystem::path bindir() { return prefix() / "lib/bracetools/bin"; }

 private:
  // Removed with everything in it when the test program ends.
  static inline std::unique_ptr<testsupport::TempDir> stage_;
};

}  // namespace staged
