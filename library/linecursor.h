// The line cursor: where a reader stands in the bytes it has in hand, and
// the lines found in them. Whoever owns the bytes (the descriptor table, a
// LineReader, any other reader of lines) is the cursor's source and supplies
// the next ones when those in hand are used up; the cursor hands them out as
// runs, as pieces of a line, as whole lines or as whole lines in bulk. A last
// line without "\n" is given one here, once, for every way of reading.
//
// A source is anything with
//   std::span<const unsigned char> more();
// giving the next bytes of the input, which stay where they lie until the
// next call; empty at the end of the input. It is not asked again after that.
#pragma once

#include <cstddef>
#include <cstring>
#include <span>
#include <string>

namespace toollib {

class LineCursor {
 public:
  // True while bytes are in hand; get consumes the next of them.
  bool inhand() const { return cur_ != end_; }
  unsigned char get() { return *cur_++; }
  // True once the source has reported its end.
  bool ended() const { return ended_; }
  // The whole lines in hand, not consumed: what lines() takes while it finds
  // one there; empty when none lies whole in hand.
  std::span<const unsigned char> wholelines() const;
  // Consumes the first n bytes in hand, as many as are there at most.
  void skip(std::size_t n) { cur_ += n; }

  // Makes sure bytes are in hand: once those in hand are used up, the next
  // ones from src, or at the end of the input the "\n" a last line lacks.
  // False once nothing is left.
  template <class Source>
  bool fill(Source& src) {
    if (cur_ != end_) return true;
    if (ended_) return false;
    return take(src.more());
  }

  // Consumes and returns every byte in hand; empty at the end.
  template <class Source>
  std::span<const unsigned char> run(Source& src) {
    return fill(src) ? takeall() : std::span<const unsigned char>();
  }

  // Consumes and returns the rest of the current line as far as it is in
  // hand; whole tells whether that includes its "\n". Empty at the end.
  template <class Source>
  std::span<const unsigned char> piece(Source& src, bool& whole) {
    whole = false;
    return fill(src) ? takepiece(whole) : std::span<const unsigned char>();
  }

  // Consumes and returns the next whole line with its "\n": where it lies
  // when it is in hand, else gathered; valid until the next call. Empty at
  // the end.
  template <class Source>
  std::span<const unsigned char> line(Source& src) {
    keeproom();
    bool whole = false;
    std::span<const unsigned char> first = piece(src, whole);
    if (whole || first.empty()) return first;
    gathered_.assign(first.begin(), first.end());
    while (!whole) {
      std::span<const unsigned char> more = piece(src, whole);
      gathered_.append(more.begin(), more.end());
    }
    return gathered();
  }

  // Consumes and returns the whole lines in hand as one run, or, when none
  // lies whole in hand, the next line as line() gives it. Empty at the end.
  template <class Source>
  std::span<const unsigned char> lines(Source& src) {
    if (!fill(src)) return {};
    std::span<const unsigned char> whole = takelines();
    return whole.empty() ? line(src) : whole;
  }

  // Appends whole lines to buf while more(length) takes them: it is told
  // each line's length in bytes, its "\n" included, and a false answer stops
  // after that line. False when the input ended before more said no. The
  // bytes in hand go to buf in one piece, not line by line.
  template <class Source, class More>
  bool appendlines(Source& src, std::string& buf, More&& more) {
    std::size_t carried = 0;  // bytes of the current line from bytes in hand before
    while (fill(src))
      if (appendinhand(buf, more, carried)) return true;
    return false;
  }

 private:
  // Takes bytes the source gave as the bytes in hand, or, when it gave none,
  // ends the input, with the "\n" a last line lacks in hand if it lacks one.
  bool take(std::span<const unsigned char> bytes);
  std::span<const unsigned char> takeall();
  // Inline, as keeproom: both are on the path of every line read.
  std::span<const unsigned char> takepiece(bool& whole) {
    const unsigned char* nl = findlineend(cur_);
    whole = nl != nullptr;
    std::span<const unsigned char> bytes(cur_, whole ? nl + 1 : end_);
    cur_ = bytes.data() + bytes.size();
    return bytes;
  }
  // The bytes in hand up to their last "\n"; empty when they hold none.
  std::span<const unsigned char> takelines();
  // appendlines over the bytes in hand; true when more said no. Inline with
  // more: it is called for every line.
  template <class More>
  bool appendinhand(std::string& buf, More& more, std::size_t& carried) {
    const unsigned char* line = cur_;
    bool taking = true;
    for (const unsigned char* nl; taking && (nl = findlineend(line)) != nullptr;) {
      std::size_t length = carried + static_cast<std::size_t>(nl + 1 - line);
      carried = 0;
      line = nl + 1;
      taking = more(length);
    }
    const unsigned char* stop = taking ? end_ : line;
    carried += static_cast<std::size_t>(stop - line);
    buf.append(reinterpret_cast<const char*>(cur_), static_cast<std::size_t>(stop - cur_));
    cur_ = stop;
    return !taking;
  }
  // The first "\n" from first on in the bytes in hand, or nullptr.
  const unsigned char* findlineend(const unsigned char* first) const {
    return static_cast<const unsigned char*>(std::memchr(first, '\n', static_cast<std::size_t>(end_ - first)));
  }
  std::span<const unsigned char> gathered() const;
  // Room a gathered line leaves behind is kept for the next one up to a
  // bound and given back beyond it, so that memory follows the line in hand
  // rather than the longest seen.
  void keeproom() {
    if (gathered_.capacity() > KEPT_ROOM) std::string().swap(gathered_);
  }

  static constexpr std::size_t KEPT_ROOM = 1 << 17;

  const unsigned char* cur_ = nullptr;
  const unsigned char* end_ = nullptr;
  unsigned char last_ = '\n';  // the last byte the source gave
  bool ended_ = false;
  std::string gathered_;
};

}  // namespace toollib
