// Fuzz target: any bytes as the command text of a filter, scanned by initio
// on the fake host, once as most filters do and once with the arguments from
// the second on naming files, as find does. Its directory holds a few files
// for the wildcards and the redirections, and its standard input is one of
// them, so that the same-file refusal is reached as well. Whatever the text,
// the scan must end without fault, and:
//   - a normal end leaves at most MAX_ARGS arguments, each of 1 to 99
//     characters, and nothing on the console;
//   - a stop leaves one line on the console: one of the seven command-line
//     messages, or a same-file refusal or a missing input file naming it;
//   - after a stop, no file of the directory has lost its contents.
//
//   cmdline_fuzz -max_len=4096 -max_total_time=600 library/fuzz/corpus
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "library/cmdline.h"
#include "library/streams.h"
#include "tests/support/fakehost.h"

namespace {

// Names that fit the wildcards' form and names that do not.
const char* const DIRECTORY[] = {
    "a.c",   "ab.c",  "abc.c",     "B.X",          "Gamma.C", "readme.md", "alpha.txt",
    "a",     "ab.xy", "trail.",    "abcdefgh.txt", "a.b.c",   ".hidden",   "toolongname.txt",
    "f",     "g",     "in",        "out",
};

bool bodyran = false;
int argcount = 0;
bool argsfit = true;

void recordargs() {
  bodyran = true;
  argcount = toollib::nargs();
  toollib::String s;
  for (int n = 1; n <= argcount; ++n) {
    toollib::getarg(n, s, toollib::STRING_CAPACITY);
    std::size_t length = s.bytes().size();
    if (length == 0 || length >= toollib::STRING_CAPACITY) argsfit = false;
  }
}

bool endswith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The file a message names may hold any byte, a line end too; only the rest
// of the line is fixed.
bool isstopline(std::string_view err) {
  if (!endswith(err, "\n")) return false;
  std::string_view line = err.substr(0, err.size() - 1);
  for (std::string_view m : {toollib::MSG_TOO_MANY_ARGS, toollib::MSG_ARG_TOO_LARGE,
                             toollib::MSG_SYNTAX, toollib::MSG_REDIRECTION,
                             toollib::MSG_DISK_LETTER, toollib::MSG_FILENAME,
                             toollib::MSG_FILETYPE})
    if (line == m) return true;
  return endswith(line, toollib::MSG_SAME_FILE) ||
         endswith(line, ": No such file or directory");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (int firstinput : {0, 2}) {
    testsupport::FakeHost h;
    h.command.assign(reinterpret_cast<const char*>(data), size);
    for (const char* name : DIRECTORY) h.files[name] = std::string(name) + " holds this\n";
    h.inputfile = "in";
    const std::map<std::string, std::string> before = h.files;

    bodyran = false;
    argcount = 0;
    argsfit = true;
    int status = toollib::run_filter(h, recordargs, firstinput);

    bool ok;
    if (status == 0) {
      ok = bodyran && argcount <= toollib::MAX_ARGS && argsfit && h.err.empty();
    } else {
      ok = status == 1 && !bodyran && isstopline(h.err);
      for (const auto& [name, contents] : before) ok = ok && h.files[name] == contents;
    }
    if (!ok) std::abort();
  }
  return 0;
}
