// sort: orders the lines of standard input on the characters from position
// startpos through endpos (default 1 and 100) and writes them to standard
// output, in bounded memory. Runs of at most RUN_LINE_LIMIT lines, or about
// RUN_TEXT_LIMIT cells of text, are sorted in memory by a quicksort and
// written to run files "stemp1", "stemp2", ... in a private directory; the
// oldest five unmerged runs are merged into a new run until one is left,
// which is copied to standard output.
//
// The order of lines with equal keys is the one this quicksort (pivot at the
// upper end) and this heap merge give: it is not the input order. A line of
// any length is one record; memory is bounded by the run and merge limits
// plus the longest line.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "library/cmdline.h"
#include "library/files.h"
#include "library/host.h"
#include "library/streams.h"
#include "library/utils.h"

using namespace toollib;

namespace {

constexpr long RUN_TEXT_SIZE = 10000;                        // cells of a run's text
constexpr long RUN_TEXT_LIMIT = RUN_TEXT_SIZE - STRING_CAPACITY;  // a run takes a further line only below this
constexpr int RUN_LINE_LIMIT = 300;                          // most lines in one run
constexpr int MERGE_WIDTH = 5;                               // most runs merged at once

constexpr std::string_view MSG_SYNTAX = "Invalid Argument. Syntax: sort [startpos] [endpos]";

int startpos = 1;
int endpos = 100;
std::int64_t lastrun = 0;

// The run being collected: its lines, each with its "\n", one after another
// in textbuf; linestart[1..linecount] designates them and is what the sort
// permutes.
std::string textbuf;
std::array<std::string_view, RUN_LINE_LIMIT + 1> linestart;
int linecount = 0;

// The merge: slot k holds the current line of the k-th run of the group,
// heap[1..n] the slots that still have one.
std::array<std::string, MERGE_WIDTH + 1> slot;
std::array<int, MERGE_WIDTH + 1> heap;
std::array<int, MERGE_WIDTH + 1> mergefd;

// A NUL byte reads as NUL_MARK, above every other character.
constexpr int code(char b) {
  auto u = static_cast<unsigned char>(b);
  return u == 0 ? NUL_MARK : u;
}

// The key of a line: its characters at startpos..endpos, cut short where the
// line (with its LINE_END) ends.
std::string_view key(std::string_view line) {
  auto first = static_cast<std::size_t>(startpos - 1);
  if (first >= line.size()) return {};
  return line.substr(first, static_cast<std::size_t>(endpos - startpos) + 1);
}

// The index of the first byte where a and b differ, both at least n long,
// or n when they agree: eight bytes at a time, the differing byte found from
// the lowest set bit of their difference (bytes load little-end first).
std::size_t mismatch(const char* a, const char* b, std::size_t n) {
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= n; i += 8) {
      std::uint64_t x, y;
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      if (x != y) return i + static_cast<std::size_t>(std::countr_zero(x ^ y)) / 8;
    }
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// -1 when p's key sorts first, +1 when q's does, 0 when they are equal: the
// first differing character decides, and a key that ends first sorts first.
int keycmp(std::string_view p, std::string_view q) {
  std::string_view a = key(p);
  std::string_view b = key(q);
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  std::size_t i = mismatch(a.data(), b.data(), n);
  if (i < n) return code(a[i]) < code(b[i]) ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

template <class Entry>
void swapline(std::span<Entry> table, int i, int j) {
  std::swap(table[static_cast<std::size_t>(i)], table[static_cast<std::size_t>(j)]);
}

// Quicksort of table[lo..hi] with the entry at hi as pivot; view gives the
// line an entry designates. The smaller part is sorted first.
template <class Entry, class View>
void sortrange(std::span<Entry> table, int lo, int hi, View view) {
  if (lo >= hi) return;
  auto at = [&](int k) { return view(table[static_cast<std::size_t>(k)]); };
  int i = lo;
  int j = hi;
  std::string_view pivot = at(hi);
  do {
    while (i < j && keycmp(at(i), pivot) <= 0) ++i;
    while (j > i && keycmp(at(j), pivot) >= 0) --j;
    if (i < j) swapline(table, i, j);
  } while (i < j);
  swapline(table, i, hi);
  if (i - lo < hi - i) {
    sortrange(table, lo, i - 1, view);
    sortrange(table, i + 1, hi, view);
  } else {
    sortrange(table, i + 1, hi, view);
    sortrange(table, lo, i - 1, view);
  }
}

template <class Entry, class View>
void linesort(std::span<Entry> table, int n, View view) {
  sortrange(table, 1, n, view);
}

// The next run of fd into textbuf and linestart; true when the input ended.
// The limits are tested after each line, as if each line took its length and
// a STRING_END in a buffer of RUN_TEXT_SIZE cells.
bool readrun(int fd) {
  std::array<std::size_t, RUN_LINE_LIMIT + 2> offset;
  textbuf.clear();
  linecount = 0;
  long next = 1;
  bool ended = false;
  do {
    std::size_t at = textbuf.size();
    ended = !getlinebytes(textbuf, fd);
    if (!ended) {
      offset[static_cast<std::size_t>(++linecount)] = at;
      next += static_cast<long>(textbuf.size() - at) + 1;
    }
  } while (next < RUN_TEXT_LIMIT && linecount < RUN_LINE_LIMIT && !ended);
  offset[static_cast<std::size_t>(linecount) + 1] = textbuf.size();
  for (std::size_t k = 1; k <= static_cast<std::size_t>(linecount); ++k)
    linestart[k] = std::string_view(textbuf).substr(offset[k], offset[k + 1] - offset[k]);
  return ended;
}

std::span<const unsigned char> bytes(std::string_view s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

void writerun(int n, int fd) {
  for (std::size_t k = 1; k <= static_cast<std::size_t>(n); ++k) putrun(bytes(linestart[k]), fd);
}

void runname(std::int64_t n, String& name) {
  name = String("stemp");
  itoc(n, name, length(name) + 1);
}

int newrun(std::int64_t n) {
  String name;
  runname(n, name);
  return mustcreate(name, MODE_WRITE);
}

// Reads the key positions; no argument keys on positions 1 to 100.
void readkey() {
  String arg;
  if (!getarg(1, arg, STRING_CAPACITY)) return;
  int i = 1;
  startpos = ctoi(arg, i);
  if (getarg(2, arg, STRING_CAPACITY)) {
    i = 1;
    endpos = ctoi(arg, i);
  }
  if (startpos < 1 || endpos < 1 || endpos < startpos) error(MSG_SYNTAX);
}

void openruns(std::int64_t first, std::int64_t last) {
  String name;
  for (std::int64_t k = 1; k <= last - first + 1; ++k) {
    runname(first + k - 1, name);
    mergefd[static_cast<std::size_t>(k)] = mustopen(name, MODE_READ);
  }
}

void dropruns(std::int64_t first, std::int64_t last) {
  String name;
  for (std::int64_t k = 1; k <= last - first + 1; ++k) {
    toollib::close(mergefd[static_cast<std::size_t>(k)]);
    runname(first + k - 1, name);
    toollib::remove(name);
  }
}

std::string_view slotline(int k) { return slot[static_cast<std::size_t>(k)]; }

// Restores heap order after heap[1] has changed. A parent whose key equals a
// child's stays; of two equal children the left one is taken.
void siftdown(int n) {
  std::span<int> table(heap);
  int i = 1;
  int j = 2;
  while (j <= n) {
    if (j < n && keycmp(slotline(heap[j]), slotline(heap[j + 1])) > 0) ++j;
    if (keycmp(slotline(heap[i]), slotline(heap[j])) <= 0) break;
    swapline(table, i, j);
    i = j;
    j = 2 * i;
  }
}

// Reads the next line of run k into its slot; false when the run is done.
bool getslot(int k) {
  std::string& s = slot[static_cast<std::size_t>(k)];
  s.clear();
  return getlinebytes(s, mergefd[static_cast<std::size_t>(k)]);
}

void mergeruns(int nruns, int out) {
  int count = 0;
  for (int k = 1; k <= nruns; ++k)
    if (getslot(k)) heap[static_cast<std::size_t>(++count)] = k;
  int n = count;
  linesort(std::span<int>(heap), n, slotline);  // a sorted table is a heap
  while (n >= 1) {
    int k = heap[1];
    putrun(bytes(slotline(k)), out);
    if (!getslot(k)) heap[1] = heap[static_cast<std::size_t>(n--)];
    siftdown(n);
  }
}

// Merges the oldest five unmerged runs into a new one until one is left.
void mergephase() {
  std::int64_t nextmerge = 1;
  while (nextmerge < lastrun) {
    std::int64_t last = nextmerge + MERGE_WIDTH - 1 < lastrun ? nextmerge + MERGE_WIDTH - 1 : lastrun;
    openruns(nextmerge, last);
    int out = newrun(++lastrun);
    mergeruns(static_cast<int>(last - nextmerge + 1), out);
    toollib::close(out);
    dropruns(nextmerge, last);
    nextmerge += MERGE_WIDTH;
  }
}

void sort() {
  readkey();
  host().useprivatedir();
  bool ended = false;
  while (!ended) {
    ended = readrun(FD_STDIN);
    linesort(std::span<std::string_view>(linestart), linecount,
             [](std::string_view line) { return line; });
    int out = newrun(++lastrun);
    writerun(linecount, out);
    toollib::close(out);
  }
  mergephase();
  // The last run is opened with mustopen: a failure is reported, never read
  // through FD_FAILED.
  String name;
  runname(lastrun, name);
  int in = mustopen(name, MODE_READ);
  fcopy(in, FD_STDOUT);
  toollib::close(in);
  toollib::remove(name);
}

}  // namespace

int main(int argc, char** argv) { return run_filter(argc, argv, sort); }
