// Inputs and the whole lines a line reader must deliver from them, whatever
// its block size: shared by the tests of the line cursor and of every reader
// built on it (getlinerun, getlinesrun, getlinebytes, getlinesbytes,
// getlongline, getrun, LineReader).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace libtest {

struct LineCase {
  std::string_view name;
  std::string input;
  std::vector<std::string> want;
};

// The cases for a reader that asks for block bytes at a time.
inline std::vector<LineCase> linecases(std::size_t block) {
  std::string all;
  for (int b = 0; b < 256; ++b)
    if (b != '\n') all.push_back(static_cast<char>(b));
  const std::string full(block, 'b');
  return {
      {"empty input", "", {}},
      {"an empty line", "\n", {"\n"}},
      {"empty lines", "\n\n\n", {"\n", "\n", "\n"}},
      {"two lines", "ab\ncd\n", {"ab\n", "cd\n"}},
      {"a last line without line end gets one", "ab\ncd", {"ab\n", "cd\n"}},
      {"an unterminated line alone gets one", "x", {"x\n"}},
      {"every byte but LF is data", all, {all + "\n"}},
      {"a line longer than a block", std::string(300000, 'q') + "\nz\n",
       {std::string(300000, 'q') + "\n", "z\n"}},
      {"a line that fills the block exactly", full.substr(1) + "\nz", {full.substr(1) + "\n", "z\n"}},
      {"a line that ends just past the block", full + "\nz\n", {full + "\n", "z\n"}},
      {"a long unterminated last line", "a\n" + full, {"a\n", full + "\n"}},
      {"an unterminated last line that fills the block", full, {full + "\n"}},
      {"a NUL byte ends no line", std::string("a\0b", 3), {std::string("a\0b\n", 4)}},
      {"a CR is data, not a line end", "a\r\nb\r", {"a\r\n", "b\r\n"}},
  };
}

}  // namespace libtest
