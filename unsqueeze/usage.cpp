/*
 * Builds the usage screen as one string, paragraph by paragraph, with every line break and indent
 * written into the literals.
 */
#include "unsqueeze/usage.h"

namespace detamp {

namespace {

// Space, bullet and the space that opens each item's text fill three columns, which is why
// continuation lines start with three spaces.
constexpr const char* BULLET = " \xe2\x88\x99";

}  // namespace

std::string usage_text() {
  // The 26 blanks trail the title: 51 characters of text plus 26 make a line of 77 before the
  // newlines.
  std::string s = "DETAMP command syntax:        Unsqueeze Version 2.0" + std::string(26, ' ') + "\n\n";
  s += "A>DETAMP [d:][path]filename[.ext] [d:][path][filename][.ext] [/d] [/r]\n";
  s += "            input file              output file\n\n";
  s += "Unsqueeze a file which was squeezed using TAMP\n\n";
  s += BULLET;
  s += " If no device or path is specified for the output file, then the current\n";
  s += "   device and directory is used.\n\n";
  s += BULLET;
  s += " If no output filename is specified, then the filename and extension from\n";
  s += "   the file before it was squeezed (by TAMP) is used.\n\n";
  s += BULLET;
  s += " If an output path is specified, but no output filename is specified,\n";
  // The escaped backslash comes out as a single character.
  s += "   then the path must be terminated with a \\ to differentiate the last part\n";
  s += "   of the path from a possible filename.\n\n";
  s += BULLET;
  s += " The /d option specifies that DETAMP should use the current system date and\n";
  s += "   time for the output file rather than the one saved in the squeezed file.\n\n";
  s += BULLET;
  s += " The /r option specifies that DETAMP should replace any existing file with\n";
  s += "   the same name as the output file.  If /r is not specified, DETAMP will not\n";
  s += "   destroy an existing file.\n";
  return s;
}

}  // namespace detamp
