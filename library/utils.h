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
//   prefetch             asks for the bytes ahead of their use, up to a buffer's end
//   TOOLLIB_VECTORIZED   1 where a vector kernel has an instance for wider vectors
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "library/text.h"

// A vector kernel is a loop the compiler turns into vector instructions. On
// x86-64 it is built twice from one body: a portable instance for every
// processor (16-byte vectors) and an instance for processors with 32-byte
// vectors (put TOOLLIB_AVX2 before it), and the kernel runs the one the
// processor can. Both are plain functions, so that the tests run each over
// the same cases on any machine, and the choice is a test of a bit the C
// runtime's start-up has set, made at each call: no code runs at load time,
// before a sanitizer's runtime is ready (a load-time choice made every
// program under ThreadSanitizer die at start). Elsewhere there is the
// portable instance alone.
#if defined(__x86_64__) && defined(__GNUC__)
#define TOOLLIB_VECTORIZED 1
#define TOOLLIB_AVX2 __attribute__((target("avx2")))
#else
#define TOOLLIB_VECTORIZED 0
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
// Its instances (see TOOLLIB_VECTORIZED), for the tests.
std::int64_t lineends_portable(std::span<const unsigned char> run);
#if TOOLLIB_VECTORIZED
std::int64_t lineends_avx2(std::span<const unsigned char> run);
// The processor runs the instances for 32-byte vectors.
inline bool hasavx2() { return __builtin_cpu_supports("avx2"); }
#endif
// The processor fetches ahead of a loop that walks through memory, but not
// across a page: a block of input, whose pages lie anywhere, is walked with
// a stall at every page unless the loop asks a page ahead itself. Asks for
// the byte ahead bytes after p, or for last where that is nearer, so that
// no pointer is formed past the end of the buffer. Only a hint; a compiler
// that has none for it does nothing.
inline void prefetch(const unsigned char* p, std::size_t ahead, const unsigned char* last) {
  const unsigned char* at = p + (static_cast<std::size_t>(last - p) < ahead
                                     ? static_cast<std::size_t>(last - p)
                                     : ahead);
#if defined(__GNUC__)
  __builtin_prefetch(at);
#else
  static_cast<void>(at);
#endif
}

}  // namespace toollib
