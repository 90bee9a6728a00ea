// The pattern compiler of find.
//
//   buildpat   compiles a whole pattern text; false when it is illegal
//   scanpat    compiles arg[start..] up to delim; the delimiter's position, 0 when illegal
//   buildset   appends one class element for the text at arg[i] = '['
//   fillset    appends class members up to delim, ranges expanded
//   insrepeat  turns the last element into a repeated one
//
// The pattern code is a String used as an array of integer entries: a
// sequence of elements, each beginning with its kind code, then STRING_END.
//
//   PAT_LITERAL c        the character c ('@n' is LINE_END, '@t' a tab)
//   PAT_AT_START         the empty string at position 1 ('%' first in the text)
//   PAT_AT_END           the empty string at LINE_END ('$' last in the text)
//   PAT_WILDCARD         any character but LINE_END ('?')
//   PAT_SET n m1..mn     one of the members ('[...]')
//   PAT_NOT_SET n m1..mn neither LINE_END nor a member ('[^...]')
//   PAT_REPEAT element   zero or more of the element ('*' after it)
//
// The whole code, end marker included, holds at most PAT_CAPACITY entries.
#pragma once

#include "library/text.h"

namespace findtool {

using toollib::Char;
using toollib::String;

inline constexpr Char PAT_LITERAL = 'c';
inline constexpr Char PAT_AT_START = '%';
inline constexpr Char PAT_AT_END = '$';
inline constexpr Char PAT_WILDCARD = '?';
inline constexpr Char PAT_SET = '[';
inline constexpr Char PAT_NOT_SET = '!';
inline constexpr Char PAT_REPEAT = '*';
inline constexpr int PAT_CAPACITY = toollib::STRING_CAPACITY;  // entries of a pattern code

bool buildpat(const String& arg, String& pat);
int scanpat(const String& arg, int start, Char delim, String& pat);
// Leaves i on the character that ended the class text and j on the next free
// entry; true when that character is ']'.
bool buildset(const String& arg, int& i, String& pat, int& j);
void fillset(Char delim, const String& src, int& i, String& dest, int& j, int maxsize);
void insrepeat(String& pat, int& j, int lastj);

}  // namespace findtool
