// Helpers for the black-box tests of detamp: running it in a temporary
// directory, squeezed inputs, and what it left on disk.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tests/unsqueeze/squeezer.h"

namespace detamp_test {

inline const std::string BANNER = "Unsqueeze Utility  Version 2.0" + std::string(26, ' ') + "\n";

inline testsupport::Result detamp(const testsupport::TempDir& dir,
                                  const std::vector<std::string>& args) {
  return testsupport::run(testsupport::program("detamp"), args, "", dir.path());
}

// The names in a directory, sorted, "." and ".." left out.
inline std::vector<std::string> entries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline struct stat stat_of(const std::filesystem::path& p) {
  struct stat st {};
  stat(p.c_str(), &st);
  return st;
}

inline std::string text_sample() {
  std::string s;
  for (int i = 0; i < 200; ++i) {
    s += "Line " + std::to_string(i) + ": the quick brown fox\tjumps over the lazy dog.\r\n";
  }
  return s + std::string(500, '=') + "\x90\x90 end\n";
}

inline squeezer::Options named(std::string stored, detamp::HeaderKind kind = detamp::HeaderKind::dated) {
  squeezer::Options o;
  o.kind = kind;
  o.stored_name = std::move(stored);
  return o;
}

}  // namespace detamp_test
