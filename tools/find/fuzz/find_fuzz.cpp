// Fuzz target: the bytes up to the first NUL are a pattern text, the rest is
// the text to search. A pattern that compiles must find exactly the lines
// the backtracking matcher finds, line by line and over the whole text at
// once. Lines are cut short where the backtracking would grow too slow for
// a quick run. The pattern's bytes, taken as a string, must be found in the
// text where the plain search finds them.
//
//   find_fuzz -max_total_time=600 tools/find/fuzz/corpus
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/find/match.h"
#include "tools/find/pattern.h"

namespace {

constexpr double BUDGET = 2e5;  // omatch calls the backtracking may take per line
constexpr std::size_t MAX_LINE = 40;

// Roughly the most work the backtracking does on a line of n characters with
// r repeats: every start, times every way to share the line among the repeats.
double cost(std::size_t n, int r) {
  double ways = 1;
  for (int k = 1; k <= r; ++k) ways = ways * static_cast<double>(n + k) / k;
  return ways * static_cast<double>(n);
}

int repeats(const toollib::String& pat) {
  int r = 0;
  for (int j = 1; pat[j] != toollib::STRING_END; j += findtool::patsize(pat, j))
    r += pat[j] == findtool::PAT_REPEAT;
  return r;
}

toollib::Line lineof(std::string_view bytes) {
  toollib::Line lin;
  auto p = reinterpret_cast<const unsigned char*>(bytes.data());
  lin.append(p, p + bytes.size());
  return lin;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t nul = input.find('\0');
  std::string_view text = nul == std::string_view::npos ? "" : input.substr(nul + 1);
  std::string_view needle = input.substr(0, nul);
  if (!needle.empty()) {
    auto first = reinterpret_cast<const unsigned char*>(text.data());
    auto last = first + text.size();
    auto want = std::search(first, last, needle.begin(), needle.end(), [](unsigned char a, char b) {
      return a == static_cast<unsigned char>(b);
    });
    if (findtool::findliteral(first, last, needle) != want) std::abort();
  }
  toollib::String arg(needle);
  toollib::String pat;
  if (!findtool::buildpat(arg, pat)) return 0;

  std::size_t maxline = MAX_LINE;
  int r = repeats(pat);
  while (maxline > 1 && cost(maxline, r) > BUDGET) --maxline;

  // The lines, each with its '\n', as the library delivers them.
  std::vector<std::string> lines;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    lines.emplace_back(line.substr(0, std::min(line.size(), maxline - 1)));
    lines.back() += '\n';
    text = nl == std::string_view::npos ? "" : text.substr(nl + 1);
  }

  findtool::Searcher searcher(pat);
  std::string all;
  std::vector<std::size_t> want;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    bool reference = findtool::matchline(lineof(lines[k]), pat);
    auto first = reinterpret_cast<const unsigned char*>(lines[k].data());
    auto last = first + lines[k].size();
    if ((searcher.findline(first, last) == first) != reference) std::abort();
    if (reference) want.push_back(all.size());
    all += lines[k];
  }
  auto first = reinterpret_cast<const unsigned char*>(all.data());
  auto last = first + all.size();
  std::vector<std::size_t> got;
  for (const unsigned char* p = first; (p = searcher.findline(p, last)) != last;) {
    got.push_back(static_cast<std::size_t>(p - first));
    p = std::find(p, last, '\n') + 1;
  }
  if (got != want) std::abort();
  return 0;
}
