// The command words: input name, output argument and the options.
//
// Word 1 is the input. A later word that begins with "/" is an option, of
// which only the second character counts ("r" or "R" replace, "d" or "D" keep
// the current date), unless it holds a further "/", a "\" or a ".": such a
// word is an absolute path ("/tmp/out/", "/x.txt"), not an option. Word 2,
// when it is not an option, is the output argument; "=" at its start means
// the input's path. Any other word is invalid; every invalid word gets its
// message before the run ends. On a version 1 host, an input or output path
// is refused.
#pragma once

#include <string>
#include <vector>

#include "unsqueeze/naming.h"

namespace detamp {

struct Command {
  std::string input;  // word 1, as typed
  SplitName input_split;
  SplitName output;   // all empty when no output argument was given
  bool name_given = false;  // the output argument has a name part
  bool replace = false;
  bool keep_date = false;
};

// Throws Failure with the message lines of every refused word. Needs at least
// one word; the usage test comes first.
Command parse_command(const std::vector<std::string>& words, int host_version);

}  // namespace detamp
