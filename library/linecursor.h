// The line cursor: where a reader stands in the bytes it has in hand, and
// the lines found in them. Whoever owns the bytes (the descriptor table, a
// LineReader, any other reader of lines) supplies the next ones when those in
// hand are used up; the cursor hands them out as runs, as pieces of a line,
// as whole lines or as whole lines in bulk. A last line without "\n" is given
// one here, once, for every way of reading.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>

namespace toollib {

// Where a LineCursor's bytes come from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next bytes of the input, which stay where they lie until the next
  // call; empty at the end of the input.
  virtual std::span<const unsigned char> more() = 0;
};

class LineCursor {
 public:
  // True while bytes are in hand; get consumes the next of them.
  bool inhand() const { return cur_ != end_; }
  unsigned char get() { return *cur_++; }
  // Makes sure bytes are in hand: once those in hand are used up, the next
  // ones from src, or at the end of the input the "\n" a last line lacks.
  // False once nothing is left; src is not asked again after its end.
  bool fill(ByteSource& src);
  // True once src has reported its end.
  bool ended() const { return ended_; }
  // Consumes and returns every byte in hand; empty at the end.
  std::span<const unsigned char> run(ByteSource& src);
  // Consumes and returns the rest of the current line as far as it is in
  // hand; whole tells whether that includes its "\n". Empty at the end.
  std::span<const unsigned char> piece(ByteSource& src, bool& whole);
  // Consumes and returns the next whole line with its "\n": where it lies
  // when it is in hand, else gathered; valid until the next call. Empty at
  // the end.
  std::span<const unsigned char> line(ByteSource& src);
  // Consumes and returns the whole lines in hand as one run, or, when none
  // lies whole in hand, the next line as line() gives it. Empty at the end.
  std::span<const unsigned char> lines(ByteSource& src);
  // Appends whole lines to buf while more(length) takes them: it is told
  // each line's length in bytes, its "\n" included, and a false answer stops
  // after that line. False when the input ended before more said no. The
  // bytes in hand go to buf in one piece, not line by line.
  bool appendlines(ByteSource& src, std::string& buf,
                   const std::function<bool(std::size_t)>& more);

 private:
  // Room a gathered line leaves behind, kept for the next one up to
  // KEPT_ROOM and given back beyond it, so that memory follows the line in
  // hand rather than the longest seen.
  void keeproom();

  const unsigned char* cur_ = nullptr;
  const unsigned char* end_ = nullptr;
  unsigned char last_ = '\n';  // the last byte src gave, to tell a last line without "\n"
  bool ended_ = false;
  std::string gathered_;
};

}  // namespace toollib
