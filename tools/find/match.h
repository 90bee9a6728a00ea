// The pattern matcher of find.
//
//   matchline  true when some position of the line begins a match of the code
//   matchfrom  matches the code from entry j at position from; the position
//              after the match, 0 when there is none
//   omatch     matches the one element at pat[j] at position i and moves i past it
//   patsize    number of entries of the element at pat[n]
//   inset      c is a member of the class whose count is at pat[n]
//   findliteral  the first occurrence of a string in a text, many bytes a step
//   findany      the first of up to four bytes in a text, many bytes a step
//
// These routines are the definition of a match: they try every start
// position from the left and give a repeated element first its longest run,
// then shorter ones. That takes exponential time for some patterns, so the
// program decides which lines match with a Searcher, which gives the same
// answer in time linear in the length of the text. Tests and the fuzzer hold
// the two against each other.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/text.h"
#include "library/utils.h"
#include "tools/find/pattern.h"

namespace findtool {

using toollib::Line;

bool matchline(const Line& lin, const String& pat);
std::size_t matchfrom(const Line& lin, std::size_t from, const String& pat, int j);
bool omatch(const Line& lin, std::size_t& i, const String& pat, int j);
int patsize(const String& pat, int n);
bool inset(Char c, const String& pat, int n);
// The start of the first occurrence of the non-empty s in [first, last), or last.
const unsigned char* findliteral(const unsigned char* first, const unsigned char* last,
                                 std::string_view s);
// Up to four bytes to look for, the first repeated where there are fewer.
using AnyOf = std::array<unsigned char, 4>;
// The first byte of [first, last) that is one of bytes, or last.
const unsigned char* findany(const unsigned char* first, const unsigned char* last,
                             const AnyOf& bytes);
// Their instances (see TOOLLIB_VECTORIZED in library/utils.h), for the tests.
const unsigned char* findliteral_portable(const unsigned char* first, const unsigned char* last,
                                          std::string_view s);
const unsigned char* findany_portable(const unsigned char* first, const unsigned char* last,
                                      const AnyOf& bytes);
#if TOOLLIB_VECTORIZED
const unsigned char* findliteral_avx2(const unsigned char* first, const unsigned char* last,
                                      std::string_view s);
const unsigned char* findany_avx2(const unsigned char* first, const unsigned char* last,
                                  const AnyOf& bytes);
#endif

// Finds the lines that match a compiled pattern code.
//
// The code's elements are the states of an automaton; a set of them is
// advanced over the text one byte at a time (a repeated element may stay,
// anchors and repeats may be passed without a byte), and the sets met are
// cached as the states of a deterministic automaton, so that a byte costs
// one table look-up once its transition is known. When the pattern holds a
// literal string that every match contains, the text is first searched for
// it, and only the lines that hold it are looked at. A pattern that ends at
// the line end and takes one character per element before it is decided
// from the last characters of each line alone.
class Searcher {
 public:
  explicit Searcher(const String& pat);

  // The start of the first line of [first, last) that holds a match, or last.
  // The text is whole lines, each ending with '\n' (LINE_END); a NUL byte
  // stands for NUL_MARK.
  const unsigned char* findline(const unsigned char* first, const unsigned char* last);
  // True when lines are found about as fast as memory is read: the code is
  // a string alone, or is decided from each line's last characters.
  bool quick() const { return pureliteral_ || byend_; }
  // Takes the room of a full cache at once, so that searching later
  // allocates no more than entryroom() bytes.
  void reserve();
  static constexpr std::size_t entryroom() { return MAX_STATES * (sizeof(Set) + 64); }

 private:
  using Set = std::bitset<PAT_CAPACITY>;           // elements 0..count-1, then "matched"
  static constexpr std::int32_t UNKNOWN = -1;      // transition not yet computed
  static constexpr std::int32_t MATCHED = -2;      // the line holds a match
  static constexpr std::int32_t LINE_START = 0;    // before the first byte of a line
  static constexpr std::int32_t IDLE = 1;          // later in a line, no match under way
  static constexpr std::size_t MAX_STATES = 2048;  // cached states before the cache is emptied

  // The start of the first line of [first, last) that holds a match, or last.
  const unsigned char* scan(const unsigned char* first, const unsigned char* last);
  std::int32_t transition(std::int32_t s, unsigned char c);
  std::int32_t step(std::int32_t s, unsigned char c);
  std::int32_t stateof(const Set& set);
  void close(Set& set, const Set& passable) const;
  void emptycache();
  const unsigned char* passidle(const unsigned char* p, const unsigned char* last) const;
  const unsigned char* passstay(std::int32_t s, const unsigned char* p, const unsigned char* last);
  const AnyOf* leavingof(std::int32_t s);
  const unsigned char* findbyend(const unsigned char* first, const unsigned char* last) const;

  int count_ = 0;                                     // elements of the code
  std::vector<Set> accepts_ = std::vector<Set>(256);  // elements that take each byte
  Set repeats_, atstart_, atend_;
  std::string literal_;       // a string every match contains
  bool pureliteral_ = false;  // the code is that string alone
  // The code is an optional line-start anchor, then tailwidth_ elements of
  // one character each (from element tailfirst_ on), then the line-end anchor.
  bool byend_ = false;
  int tailfirst_ = 0;
  std::size_t tailwidth_ = 0;

  std::vector<Set> sets_;           // the element set of each cached state
  std::vector<std::int32_t> next_;  // 256 transitions per cached state
  std::unordered_map<Set, std::int32_t> ids_;
  std::uint64_t emptied_ = 0;          // times the cache was emptied
  std::array<unsigned char, 256> staysidle_{};  // 1 for a byte on which the idle state stays
  int leaves_ = 0;                     // bytes on which it does not
  AnyOf leaving_{};                    // those bytes, when there are no more than four
  // Of each cached state: how often it has stayed on a byte, until its
  // transitions are all computed; then FEW, with the bytes that leave it in
  // leavings_, or MANY.
  static constexpr int STAYS_BEFORE_ROW = 16;
  static constexpr int FEW = -1, MANY = -2;
  std::vector<int> stayed_;
  std::vector<AnyOf> leavings_;
};

}  // namespace findtool
