// Named files: descriptors 4..10 bound to files by name.
//
//   open        the named file on the lowest free descriptor: MODE_READ opens
//               an existing file, MODE_WRITE creates it or empties it;
//               FD_FAILED when it cannot be opened or all seven are in use
//   create      the named file created or emptied on the lowest free
//               descriptor; with MODE_READ the empty file is then open for
//               reading; FD_FAILED as for open
//   close       for 4..10: writes out pending output, closes the file and
//               frees the descriptor; any other descriptor: nothing
//   remove      deletes the named file; a failure stops the program
//   mustopen    as open, but a failure is the message "name: cannot open file"
//   mustcreate  as create, with "name: cannot create file"
//   fcopy       copies the characters of fin to fout up to the end of fin
//
// A name is the text of a String, low 8 bits of each character, less its
// trailing blanks; it is not cut at any length.
#pragma once

#include <string_view>

#include "library/text.h"

namespace toollib {

inline constexpr int FD_FIRST_NAMED = 4;  // lowest descriptor for a named file

inline constexpr std::string_view MSG_CANNOT_OPEN = ": cannot open file";
inline constexpr std::string_view MSG_CANNOT_CREATE = ": cannot create file";

int open(const String& name, int mode);
int create(const String& name, int mode);
void close(int fd);
void remove(const String& name);
int mustopen(const String& name, int mode);
int mustcreate(const String& name, int mode);
void fcopy(int fin, int fout);

}  // namespace toollib
