// Characters and strings of the tool library.
//
// A character is a signed 16-bit code. Input bytes read as 1..255; a NUL byte
// reads as NUL_MARK so that it never ends a string, and the end of input is
// EOF_MARK, outside the byte range, so that a byte 255 is ordinary data.
// Writing a character writes its low 8 bits.
//
// String is the library's fixed-size string: STRING_CAPACITY cells indexed
// from 1, the text ending at the first STRING_END. Line is its growable
// counterpart for lines of any length. Both check their index in debug and
// sanitizer builds.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace toollib {

using Char = std::int16_t;

inline constexpr Char EOF_MARK = -1;       // returned once the input is exhausted
inline constexpr Char LINE_END = 10;       // ends every line inside the tools
inline constexpr Char STRING_END = 0;      // ends the text of a string
inline constexpr Char NUL_MARK = 256;      // a NUL byte of the input; written back as byte 0
inline constexpr int STRING_CAPACITY = 100;  // cells of a String: 99 characters and STRING_END

class String {
 public:
  String() { cells_.fill(STRING_END); }
  // The bytes of text as characters (a NUL byte becomes NUL_MARK), then STRING_END.
  explicit String(std::string_view text);

  Char& operator[](int i) {
    assert(i >= 1 && i <= STRING_CAPACITY);
    return cells_[static_cast<std::size_t>(i - 1)];
  }
  Char operator[](int i) const {
    assert(i >= 1 && i <= STRING_CAPACITY);
    return cells_[static_cast<std::size_t>(i - 1)];
  }

  // The text as bytes (low 8 bits of each character).
  std::string bytes() const;

 private:
  std::array<Char, STRING_CAPACITY> cells_;
};

class Line {
 public:
  Line() : cells_{STRING_END} {}

  // Index 1..length()+1; the cell after the text holds STRING_END.
  Char& operator[](std::size_t i) {
    assert(i >= 1 && i <= cells_.size());
    return cells_[i - 1];
  }
  Char operator[](std::size_t i) const {
    assert(i >= 1 && i <= cells_.size());
    return cells_[i - 1];
  }

  std::size_t length() const { return cells_.size() - 1; }
  void clear() { cells_.assign(1, STRING_END); }
  void append(Char c) {
    cells_.back() = c;
    cells_.push_back(STRING_END);
  }
  // Appends bytes as characters, a NUL byte as NUL_MARK.
  void append(const unsigned char* first, const unsigned char* last);

  std::string bytes() const;

 private:
  std::vector<Char> cells_;  // the text, then STRING_END
};

// The character a byte of input reads as.
constexpr Char bytechar(unsigned char b) { return b == 0 ? NUL_MARK : static_cast<Char>(b); }

}  // namespace toollib
