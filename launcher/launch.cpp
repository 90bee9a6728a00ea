#include "launcher/launch.h"

#include <array>

namespace launcher {

namespace {

struct Program {
  std::string_view name;
  std::string_view summary;
};

// The programs in the private directory, as --help lists them.
constexpr std::array<Program, 9> programs{{
    {"sort", "order lines on a key between two character positions"},
    {"find", "print the numbered lines that match a pattern"},
    {"rotix", "write a rotation of each line for every word in it"},
    {"ixlay", "lay sorted rotations out as a 79-column permuted index"},
    {"termtally", "count the words of standard input"},
    {"rowtally", "count the lines of standard input"},
    {"glyphtally", "count the characters of standard input"},
    {"parrox", "write the arguments back as one line"},
    {"detamp", "restore a file from the squeeze format"},
}};

// Status when the program was found by name but could not be started, as a
// shell gives for a command it cannot run.
constexpr int cannot_start = 127;

bool known(std::string_view name) {
  for (const Program& p : programs) {
    if (p.name == name) return true;
  }
  return false;
}

std::string usage() {
  std::string text =
      "usage: bracetools PROGRAM [ARGUMENT...]\n"
      "       bracetools --bindir | --help | --version\n"
      "\n"
      "Runs one of the bracetools programs, which live in a directory of their\n"
      "own so that this sort and find never shadow the system's.\n"
      "\n";
  for (const Program& p : programs) {
    text += "  ";
    text += p.name;
    text.append(12 - p.name.size(), ' ');
    text += p.summary;
    text += '\n';
  }
  text +=
      "\n"
      "To call them by name: d=$(bracetools --bindir) && PATH=\"$d:$PATH\"\n";
  return text;
}

// Writes an answer to standard output and closes it: a failure to write is a
// failure of the command, reported once, whichever write met it.
int answer(const std::string& text, Host& host) {
  try {
    host.out(text);
    host.closeout();
  } catch (const HostError& e) {
    host.err(std::string("bracetools: standard output: ") + e.what() + "\n");
    return 1;
  }
  return 0;
}

}  // namespace

int launch(const std::vector<std::string>& args, Host& host) {
  if (args.empty() || args[0] == "--help") return answer(usage(), host);
  const std::string& name = args[0];
  if (name == "--version") return answer("bracetools " BRACETOOLS_VERSION "\n", host);
  if (name != "--bindir" && !known(name)) {
    host.err("bracetools: no program named " + name + " (bracetools --help lists them)\n");
    return 1;
  }
  // Only an absolute directory is printed or run from: a relative one would
  // name whatever lies there from where the caller stands.
  std::string dir;
  try {
    std::string own = host.ownpath();
    if (!own.starts_with('/')) throw HostError(own + ": not an absolute path");
    dir = privatedir(own);
  } catch (const HostError& e) {
    host.err(std::string("bracetools: cannot find its own file: ") + e.what() + "\n");
    return 1;
  }
  if (name == "--bindir") return answer(dir + "\n", host);
  std::string path = dir + "/" + name;
  std::string failure = host.exec(path, args);
  host.err("bracetools: " + path + ": " + failure + "\n");
  return cannot_start;
}

}  // namespace launcher
