// String and number utilities.
//
//   length, index        length of a String's text; position of a character in it
//   isdigit, isalphanum  ASCII digit; ASCII digit or letter (no other code)
//   imin                 the smaller of two integers
//   ctoi                 decimal number at s[i] (after blanks/tabs, optional sign)
//   ctopos               the same as a line position, without wrap
//   itoc                 decimal form of n into s from position i
//   putdec               n in decimal on standard output, right-aligned in w
//   decimal              the same into a buffer
//   addstr               s[j] := c unless j > maxsize
//   esc                  the character at s[i], the "@" escape resolved
//   lineends             number of LINE_END bytes in a run of raw bytes
//   prefetch             asks for the bytes at an address ahead of their use
//   TOOLLIB_VECTORIZED   builds a function also for the wider vectors of newer processors
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "library/text.h"

// Put before a function whose loops the compiler turns into vector
// instructions. Where the system can choose between versions of a function
// when the program is loaded (x86-64 with the GNU C library), it is built
// twice, for every x86-64 and for processors with 32-byte vectors, and the
// program runs the one its processor can. Elsewhere it does nothing.
#if defined(__x86_64__) && defined(__GLIBC__) && defined(__GNUC__)
#define TOOLLIB_VECTORIZED __attribute__((target_clones("avx2", "default")))
#else
#define TOOLLIB_VECTORIZED
#endif

namespace toollib {

inline constexpr Char ESCAPE = '@';  // escape character of patterns

int length(const String& s);
// Position (from 1) of the first c in the text of s, 0 when there is none.
int index(const String& s, Char c);
bool isdigit(Char c);
bool isalphanum(Char c);
int imin(int a, int b);
// Reads a decimal number starting at s[i] and leaves i on the first character
// after its digits. The value wraps at 16 bits.
int ctoi(const String& s, int& i);
// Reads a number as ctoi does, as a position in a line: none when it is
// negative or too large for one.
std::optional<std::size_t> ctopos(const String& s, int& i);
// Writes n from s[i], then STRING_END; returns the position of that STRING_END.
// Counts are 64-bit, so at most 20 characters are written.
int itoc(std::int64_t n, String& s, int i);
void putdec(std::int64_t n, int w);
// Bytes decimal may write besides the blanks it aligns with: a sign and the
// digits of a 64-bit magnitude.
inline constexpr int DECIMAL_ROOM = 21;
// Writes n in decimal into out, right-aligned in w with blanks, as putdec
// would write it; out has room for DECIMAL_ROOM bytes and for w. Returns
// how many bytes it wrote.
std::size_t decimal(std::int64_t n, int w, char* out);
bool addstr(Char c, String& s, int& j, int maxsize);
// Leaves i on the last character consumed.
Char esc(const String& s, int& i);
// Counts in bulk, many bytes per step: tools that number or count lines go
// through their input with it.
std::int64_t lineends(std::span<const unsigned char> run);
// The processor fetches ahead of a loop that walks through memory, but not
// across a page: a block of input, whose pages lie anywhere, is walked with
// a stall at every page unless the loop asks a page ahead itself. Only a
// hint; a compiler that has none for it does nothing.
inline void prefetch(const void* p) {
#if defined(__GNUC__)
  __builtin_prefetch(p);
#else
  static_cast<void>(p);
#endif
}

}  // namespace toollib
