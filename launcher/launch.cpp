/*
 * Turns the arguments into printed text, an error status, or a process replaced by a private
 * program. The first argument alone decides which. A name is looked up in the fixed table before
 * ownpath is called, so an unknown word never becomes part of a path.
 */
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
    // Starts the summaries in one column: sort gets 8 blanks, glyphtally 2. A name must not exceed
    // 12 characters, or the unsigned subtraction wraps.
    text.append(12 - p.name.size(), ' ');
    text += p.summary;
    text += '\n';
  }
  text +=
      "\n"
      "To call them by name: export PATH=\"$(bracetools --bindir):$PATH\"\n";
  return text;
}

}  // namespace

int launch(const std::vector<std::string>& args, Host& host) {
  // The empty test comes first because args[0] does not exist without arguments.
  if (args.empty() || args[0] == "--help") {
    host.out(usage());
    return 0;
  }
  const std::string& name = args[0];
  if (name == "--version") {
    host.out("bracetools " BRACETOOLS_VERSION "\n");
    return 0;
  }
  // --bindir is no program, but it passes here because it needs the directory found below.
  if (name != "--bindir" && !known(name)) {
    host.err("bracetools: no program named " + name + " (bracetools --help lists them)\n");
    return 1;
  }
  std::string dir;
  try {
    dir = privatedir(host.ownpath());
  } catch (const HostError& e) {
    host.err(std::string("bracetools: cannot find its own file: ") + e.what() + "\n");
    return 1;
  }
  if (name == "--bindir") {
    host.out(dir + "\n");
    return 0;
  }
  std::string path = dir + "/" + name;
  // args goes whole, so the program sees its own name as argv[0]. The lines after this run only
  // when exec fails.
  std::string failure = host.exec(path, args);
  host.err("bracetools: " + path + ": " + failure + "\n");
  return cannot_start;
}

}  // namespace launcher
