// A plain model of sort's algorithm, written as directly as it is described
// and independently of the program: runs collected under the line and cell
// limits, each sorted by the quicksort whose pivot is the last line, written
// to a queue of runs, and the five oldest runs merged through the heap of
// their current lines until one run is left. Lines are the bytes of each
// input line with its "\n"; a key compares the codes of its cells, a NUL byte
// as 256, up to the STRING_END after the line.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace sorttest {

class Model {
 public:
  Model(int startpos, int endpos) : startpos_(startpos), endpos_(endpos) {}

  std::string sort(const std::string& input) const {
    std::vector<std::vector<std::string>> runs = cut(input);  // run n is runs[n - 1]
    for (std::vector<std::string>& run : runs) quicksort(run);
    for (const MergeStep& step : mergesteps(static_cast<long>(runs.size()))) {
      std::vector<std::vector<std::string>> group;
      for (long n : step.inputs) group.push_back(runs[static_cast<std::size_t>(n - 1)]);
      runs.push_back(merge(group));
    }
    std::string out;
    for (const std::string& line : runs.back()) out += line;
    return out;
  }

  // The runs of the input as they are read, before they are sorted.
  static std::vector<std::vector<std::string>> cut(const std::string& input) {
    std::vector<std::string> lines = split(input);
    std::vector<std::vector<std::string>> runs;
    std::size_t at = 0;
    bool ended = false;
    while (!ended) {
      std::vector<std::string> run;
      long next = 1;
      do {
        ended = at == lines.size();
        if (!ended) {
          run.push_back(lines[at++]);
          next += static_cast<long>(run.back().size()) + 1;
        }
      } while (next < 9900 && run.size() < 300 && !ended);
      runs.push_back(std::move(run));
    }
    return runs;
  }

  // One merge of the queue of runs: the numbers of the runs it takes, oldest
  // first, and of the run it makes.
  struct MergeStep {
    std::vector<long> inputs;
    long output;
  };

  // The merges of runs 1..runs: the queue holds the run numbers, each new
  // run is numbered next and joins the queue at its end, and the five
  // oldest are taken until one is left.
  static std::vector<MergeStep> mergesteps(long runs) {
    std::deque<long> queue;
    for (long n = 1; n <= runs; ++n) queue.push_back(n);
    std::vector<MergeStep> steps;
    long next = runs;
    while (queue.size() > 1) {
      MergeStep step;
      while (step.inputs.size() < 5 && !queue.empty()) {
        step.inputs.push_back(queue.front());
        queue.pop_front();
      }
      step.output = ++next;
      queue.push_back(step.output);
      steps.push_back(step);
    }
    return steps;
  }

  // Cell i of a line (from 0): its byte code (NUL as 256), then STRING_END
  // past its last byte.
  static int cell(const std::string& line, std::size_t i) {
    if (i >= line.size()) return 0;
    auto b = static_cast<unsigned char>(line[i]);
    return b == 0 ? 256 : b;
  }

  int keycmp(const std::string& a, const std::string& b) const {
    std::size_t i = 0, j = 0;
    for (int k = 1; k < startpos_ && cell(a, i) != 0; ++k) ++i;
    for (int k = 1; k < startpos_ && cell(b, j) != 0; ++k) ++j;
    int left = endpos_ - startpos_;
    while (cell(a, i) == cell(b, j) && cell(a, i) != 0 && left >= 1) {
      ++i;
      ++j;
      --left;
    }
    int p = cell(a, i), q = cell(b, j);
    if (p == q) return 0;
    if (p == 0) return -1;
    if (q == 0) return 1;
    return p < q ? -1 : 1;
  }

  // One merge of a group of sorted runs through the heap of their current
  // lines, oldest run first.
  std::vector<std::string> merge(const std::vector<std::vector<std::string>>& group) const {
    // heap[1..n]: the runs with a current line; next[r] is run r's next line.
    std::vector<std::size_t> next(group.size(), 0);
    std::vector<const std::string*> current{nullptr};
    std::vector<std::size_t> owner{0};
    for (std::size_t r = 0; r < group.size(); ++r) {
      if (group[r].empty()) continue;
      current.push_back(&group[r][0]);
      owner.push_back(r);
      next[r] = 1;
    }
    int n = static_cast<int>(current.size()) - 1;
    // Sort the first lines with the quicksort, keeping each line's owner.
    std::vector<const std::string*> t = current;
    sortrange(t, 1, n);
    std::vector<std::size_t> heap{0};
    std::vector<bool> taken(owner.size(), false);
    for (int k = 1; k <= n; ++k)
      for (std::size_t m = 1; m < current.size(); ++m)
        if (!taken[m] && current[m] == t[k]) {
          taken[m] = true;
          heap.push_back(owner[m]);
          break;
        }
    auto line = [&](std::size_t r) -> const std::string& { return group[r][next[r] - 1]; };
    std::vector<std::string> out;
    while (n >= 1) {
      std::size_t r = heap[1];
      out.push_back(line(r));
      if (next[r] < group[r].size()) {
        ++next[r];
      } else {
        heap[1] = heap[n];
        --n;
      }
      int i = 1, j = 2;
      while (j <= n) {
        if (j < n && keycmp(line(heap[j]), line(heap[j + 1])) > 0) ++j;
        if (keycmp(line(heap[i]), line(heap[j])) <= 0) break;
        std::swap(heap[i], heap[j]);
        i = j;
        j = 2 * i;
      }
    }
    return out;
  }

 private:
  static std::vector<std::string> split(const std::string& input) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : input) {
      line += c;
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
      }
    }
    if (!line.empty()) lines.push_back(line + "\n");
    return lines;
  }

  // t[1..n] in the quicksort's order; t[0] is unused.
  void sortrange(std::vector<const std::string*>& t, int lo, int hi) const {
    if (lo >= hi) return;
    int i = lo, j = hi;
    const std::string* pivot = t[hi];
    do {
      while (i < j && keycmp(*t[i], *pivot) <= 0) ++i;
      while (j > i && keycmp(*t[j], *pivot) >= 0) --j;
      if (i < j) std::swap(t[i], t[j]);
    } while (i < j);
    std::swap(t[i], t[hi]);
    if (i - lo < hi - i) {
      sortrange(t, lo, i - 1);
      sortrange(t, i + 1, hi);
    } else {
      sortrange(t, i + 1, hi);
      sortrange(t, lo, i - 1);
    }
  }

  void quicksort(std::vector<std::string>& run) const {
    std::vector<const std::string*> t{nullptr};
    for (const std::string& line : run) t.push_back(&line);
    sortrange(t, 1, static_cast<int>(run.size()));
    std::vector<std::string> sorted;
    for (std::size_t k = 1; k < t.size(); ++k) sorted.push_back(*t[k]);
    run = std::move(sorted);
  }

  int startpos_;
  int endpos_;
};

}  // namespace sorttest
