// Command-line set-up: initio, nargs, getarg.
//
// initio scans the command text once: words end at blanks and tabs; quotes
// ('...' or "...") and a backslash take characters literally; a word that
// begins with "{" or "}" redirects standard input or output to the file named
// by the rest of it; a word holding an unquoted "*" or "?" is replaced by the
// sorted names of the matching files. The arguments left are handed out by
// getarg, numbered from 1.
#pragma once

#include <string_view>

#include "library/text.h"

namespace toollib {

inline constexpr int MAX_ARGS = 300;  // arguments after expansion

inline constexpr std::string_view MSG_TOO_MANY_ARGS = "Too many arguments";
inline constexpr std::string_view MSG_ARG_TOO_LARGE = "Command line argument too large";
inline constexpr std::string_view MSG_SYNTAX = "Command line syntax error";
inline constexpr std::string_view MSG_REDIRECTION = "Re-direction syntax error";
inline constexpr std::string_view MSG_DISK_LETTER = "Invalid command line filename disk letter";
inline constexpr std::string_view MSG_FILENAME = "Invalid command line filename";
inline constexpr std::string_view MSG_FILETYPE = "Invalid command line filetype";
// Appended to the name of a file that would be both read and emptied.
inline constexpr std::string_view MSG_SAME_FILE = ": input and output are the same file";

// Sets up descriptors 1..10 and processes the command line. firstinput, when
// not 0, is the first argument of those that name the files the body reads
// in place of standard input (find's): each is refused, before any output is
// emptied, when it is also the output.
void initio(int firstinput = 0);
int nargs();
// Copies argument n into s; false (and s empty) when there is no argument n.
bool getarg(int n, String& s, int maxsize);

}  // namespace toollib
