#include <algorithm>
#include <cstring>
#include <iterator>

#include "tools/find/match.h"

namespace findtool {

namespace {

constexpr unsigned char NEWLINE = '\n';

// The byte a character of the pattern code stands for in the text.
unsigned char byteof(Char c) { return c == toollib::NUL_MARK ? 0 : static_cast<unsigned char>(c); }

// Start of the line that holds p, in a text that begins at first with a line.
const unsigned char* linestart(const unsigned char* first, const unsigned char* p) {
  auto rp = std::find(std::make_reverse_iterator(p), std::make_reverse_iterator(first), NEWLINE);
  return rp.base();
}

// Puts the bytes b for which leave(b) holds into few, as many as fit, the rest
// of few repeating its first; returns how many bytes there are.
template <class Leaves>
std::size_t gatherleaving(AnyOf& few, Leaves leave) {
  std::size_t count = 0;
  for (int b = 0; b < 256; ++b) {
    const auto c = static_cast<unsigned char>(b);
    if (!leave(c)) continue;
    if (count < few.size()) few[count] = c;
    ++count;
  }
  for (std::size_t k = count; k < few.size(); ++k) few[k] = few[0];
  return count;
}

}  // namespace

Searcher::Searcher(const String& pat) {
  // The consuming elements take a byte exactly when omatch says so on a
  // one-character line; the anchors depend on the position and are kept apart.
  std::string run;  // the current stretch of single literals
  Line one;
  one.append(toollib::LINE_END);
  for (int j = 1; pat[j] != toollib::STRING_END; j += patsize(pat, j), ++count_) {
    bool repeated = pat[j] == PAT_REPEAT;
    if (repeated) {
      repeats_.set(count_);
      j += patsize(pat, j);
    }
    if (pat[j] == PAT_LITERAL && !repeated) {
      run += static_cast<char>(byteof(pat[j + 1]));
      if (run.size() > literal_.size()) literal_ = run;
    } else {
      run.clear();
    }
    if (pat[j] == PAT_AT_START) {
      atstart_.set(count_);
    } else if (pat[j] == PAT_AT_END) {
      atend_.set(count_);
    } else {
      for (int b = 0; b < 256; ++b) {
        one[1] = toollib::bytechar(static_cast<unsigned char>(b));
        std::size_t i = 1;
        if (omatch(one, i, pat, j)) accepts_[b].set(count_);
      }
    }
  }
  // Each literal gives one byte, so only a code of literals alone gives as many.
  pureliteral_ = !literal_.empty() && literal_.size() == static_cast<std::size_t>(count_);
  // Every element that is neither an anchor nor repeated takes exactly one
  // character. A string of two or more bytes is found faster than the line
  // ends; a single byte is not.
  byend_ = count_ > 0 && atend_[static_cast<std::size_t>(count_ - 1)] && repeats_.none() &&
           literal_.size() < 2;
  if (byend_) {
    tailfirst_ = atstart_[0] ? 1 : 0;
    tailwidth_ = static_cast<std::size_t>(count_ - 1 - tailfirst_);
  }
  emptycache();
}

// The entries of ids_, one a state, are all the cache allocates once its
// tables have room for every state.
void Searcher::reserve() {
  sets_.reserve(MAX_STATES);
  next_.reserve(MAX_STATES * 256);
  ids_.reserve(MAX_STATES);
  stayed_.reserve(MAX_STATES);
  leavings_.reserve(MAX_STATES);
}

// Starts the cache afresh with the line start and the idle state, whose
// transitions are all computed: a text spends most of its bytes there, and
// the bytes it stays on can be passed over without looking them up.
void Searcher::emptycache() {
  sets_.assign(2, Set());
  next_.assign(2 * 256, UNKNOWN);
  ids_.clear();
  ids_.emplace(Set(), IDLE);
  stayed_.clear();
  leavings_.clear();
  ++emptied_;
  for (int b = 0; b < 256; ++b)
    staysidle_[b] = transition(IDLE, static_cast<unsigned char>(b)) == IDLE;
  leaves_ = static_cast<int>(gatherleaving(leaving_, [&](unsigned char c) { return !staysidle_[c]; }));
}

// The first byte of [p, last) that leads out of the idle state, or last. The
// newline always leads out of it, so when it is the only such byte memchr
// finds it; a few such bytes are looked for together.
const unsigned char* Searcher::passidle(const unsigned char* p, const unsigned char* last) const {
  if (leaves_ == 1) {
    auto nl = static_cast<const unsigned char*>(
        std::memchr(p, NEWLINE, static_cast<std::size_t>(last - p)));
    return nl != nullptr ? nl : last;
  }
  if (static_cast<std::size_t>(leaves_) <= leaving_.size()) return findany(p, last, leaving_);
  // Eight bytes at a time, with one test for all of them: the look-ups do
  // not wait for one another.
  const auto& stays = staysidle_;
  while (last - p >= 8 && (stays[p[0]] & stays[p[1]] & stays[p[2]] & stays[p[3]] & stays[p[4]] &
                           stays[p[5]] & stays[p[6]] & stays[p[7]]))
    p += 8;
  while (p != last && stays[*p]) ++p;
  return p;
}

// Marks every element reached from one in the set by passing elements of
// passable (in order, so that a chain of them is passed in one sweep).
void Searcher::close(Set& set, const Set& passable) const {
  for (int k = 0; k < count_; ++k)
    if (set[k] && passable[k]) set.set(k + 1);
}

std::int32_t Searcher::stateof(const Set& set) {
  auto it = ids_.find(set);
  if (it != ids_.end()) return it->second;
  if (sets_.size() >= MAX_STATES) {
    emptycache();
    it = ids_.find(set);
    if (it != ids_.end()) return it->second;
  }
  auto id = static_cast<std::int32_t>(sets_.size());
  sets_.push_back(set);
  next_.resize(next_.size() + 256, UNKNOWN);
  ids_.emplace(set, id);
  return id;
}

// The state after byte c in state s. A state's set holds the elements that
// may match from the current position on; a match may also begin here, at
// element 0. The anchors are passed only where they hold: the line start
// at the first byte, the line end at LINE_END. After the LINE_END, at the
// STRING_END, only repeats may still be passed; the next line starts afresh.
std::int32_t Searcher::step(std::int32_t s, unsigned char c) {
  Set set = sets_[static_cast<std::size_t>(s)];
  set.set(0);
  Set passable = repeats_;
  if (s == LINE_START) passable |= atstart_;
  if (c == NEWLINE) passable |= atend_;
  close(set, passable);
  if (set[count_]) return MATCHED;
  Set taken = set & accepts_[c];
  Set after = ((taken & ~repeats_) << 1) | (taken & repeats_);
  if (c != NEWLINE) return stateof(after);
  close(after, repeats_);
  return after[count_] ? MATCHED : LINE_START;
}

std::int32_t Searcher::transition(std::int32_t s, unsigned char c) {
  std::uint64_t before = emptied_;
  std::int32_t t = step(s, c);
  // An emptied cache has forgotten s; its new states are found again.
  if (emptied_ == before) next_[(static_cast<std::size_t>(s) << 8) | c] = t;
  return t;
}

const unsigned char* Searcher::scan(const unsigned char* first, const unsigned char* last) {
  std::int32_t s = LINE_START;
  const unsigned char* start = first;  // of the line under way
  for (const unsigned char* p = first; p != last; ++p) {
    if (s == IDLE) {
      p = passidle(p, last);
      if (p == last) break;
    }
    std::int32_t t = next_[(static_cast<std::size_t>(s) << 8) | *p];
    if (t < 0) {
      if (t == UNKNOWN) t = transition(s, *p);
      if (t == MATCHED) return start;
    }
    // Only a LINE_END leads to the line start, and passstay passes none:
    // the one state that stays on a LINE_END is the line start itself.
    if (t == LINE_START)
      start = p + 1;
    else if (t == s && s != IDLE)
      p = passstay(s, p + 1, last) - 1;
    s = t;
  }
  return last;
}

// The bytes that lead out of state s, when they are four or fewer and every
// transition of s is known; else nothing. A state that has stayed on bytes
// often has the rest of its transitions computed once, when the cache has
// room for every state they may add, so that it cannot be emptied meanwhile.
const AnyOf* Searcher::leavingof(std::int32_t s) {
  const auto k = static_cast<std::size_t>(s);
  if (stayed_.size() < sets_.size()) {
    stayed_.resize(sets_.size(), 0);
    leavings_.resize(sets_.size());
  }
  if (stayed_[k] == FEW) return &leavings_[k];
  if (stayed_[k] == MANY || ++stayed_[k] < STAYS_BEFORE_ROW) return nullptr;
  if (sets_.size() + 256 > MAX_STATES) {
    stayed_[k] = MANY;
    return nullptr;
  }
  AnyOf& leaving = leavings_[k];
  const std::size_t leaves = gatherleaving(leaving, [&](unsigned char c) {
    const std::int32_t t = next_[(k << 8) | c];
    return (t == UNKNOWN ? transition(s, c) : t) != s;
  });
  if (leaves > leaving.size()) {
    stayed_[k] = MANY;
    return nullptr;
  }
  stayed_[k] = FEW;
  return &leaving;
}

// The first byte of [p, last) that is not known to lead from state s back to
// it, or last. A state that has just stayed on a byte is likely to stay on
// the next ones (the run of a repeated element): a few bytes that leave it
// are looked for together, or else the bytes are tested eight at a time,
// with one branch for all of them.
const unsigned char* Searcher::passstay(std::int32_t s, const unsigned char* p,
                                        const unsigned char* last) {
  if (const AnyOf* leaving = leavingof(s)) return findany(p, last, *leaving);
  const std::int32_t* row = next_.data() + (static_cast<std::size_t>(s) << 8);
  while (last - p >= 8 &&
         ((row[p[0]] == s) & (row[p[1]] == s) & (row[p[2]] == s) & (row[p[3]] == s) &
          (row[p[4]] == s) & (row[p[5]] == s) & (row[p[6]] == s) & (row[p[7]] == s)))
    p += 8;
  while (p != last && row[*p] == s) ++p;
  return p;
}

// A match ends at the LINE_END, so it begins tailwidth_ characters before it,
// and at the line's first character when the code starts with the line-start
// anchor.
const unsigned char* Searcher::findbyend(const unsigned char* first,
                                         const unsigned char* last) const {
  const auto w = static_cast<std::ptrdiff_t>(tailwidth_);
  for (const unsigned char* start = first; start != last;) {
    auto end = static_cast<const unsigned char*>(
        std::memchr(start, NEWLINE, static_cast<std::size_t>(last - start)));
    if (end - start == w || (end - start > w && tailfirst_ == 0)) {
      const unsigned char* p = end - w;
      std::size_t k = 0;
      while (k < tailwidth_ && accepts_[p[k]][static_cast<std::size_t>(tailfirst_) + k]) ++k;
      if (k == tailwidth_) return start;
    }
    start = end + 1;
  }
  return last;
}

const unsigned char* Searcher::findline(const unsigned char* first, const unsigned char* last) {
  if (byend_) return findbyend(first, last);
  // A single byte of a longer pattern is found about as fast by the
  // automaton itself, which then need not go back over the lines that hold it.
  if (literal_.size() < 2 && !pureliteral_) return scan(first, last);
  for (const unsigned char* from = first; from != last;) {
    const unsigned char* hit = findliteral(from, last, literal_);
    if (hit == last) return last;
    const unsigned char* start = linestart(from, hit);
    auto end = static_cast<const unsigned char*>(
                   std::memchr(hit, NEWLINE, static_cast<std::size_t>(last - hit))) +
               1;
    // A literal alone matches wherever it lies within one line.
    if (pureliteral_ ? hit + literal_.size() <= end : scan(start, end) != end) return start;
    from = end;
  }
  return last;
}

}  // namespace findtool
