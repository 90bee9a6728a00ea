// A place for a black-box run of sort: a working directory and a TMPDIR of
// the test's own, and a watchdog, so that a hang fails instead of stalling.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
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

// The lines of text in the order of their first 100 bytes: what sort gives
// with its default key when no two keys are equal but for equal lines.
inline std::string bykey(const std::string& text) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at) + 1;
    lines.emplace_back(text.data() + at, end - at);
    at = end;
  }
  std::sort(lines.begin(), lines.end(), [](std::string_view a, std::string_view b) {
    return a.substr(0, 100) < b.substr(0, 100);
  });
  std::string out;
  for (std::string_view line : lines) out += line;
  return out;
}

// What sort writes for args and input, run in a directory of its own, which
// must end with status 0 and nothing on the error stream.
inline std::string sorted(const std::vector<std::string>& args, const std::string& input) {
  testsupport::TempDir dir;
  testsupport::Result r = testsupport::run(testsupport::program("sort"), args, input, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  return r.out;
}

}  // namespace sorttest
