// The bash completion of the staged install, driven as a user drives it:
// keys typed into an interactive bash on a terminal, with bash-completion
// loaded as a user's start-up file loads it, and the line read back after
// Tab (or after M-*, which puts every offered word on the line). Run in
// trees that hold hostile names, in the working directory and in a private
// directory, nothing may run, and every word offered after a brace must
// make the filter read the file it shows.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/launcher/stage.h"
#include "tests/support/run.h"

namespace fs = std::filesystem;
using testsupport::Result;
using testsupport::RunOptions;
using testsupport::TempDir;

namespace {

const char* const bash_completion = "/usr/share/bash-completion/bash_completion";

// Single-quoted for the shell; the test's own paths hold no quote.
std::string sq(const fs::path& path) {
  std::string quoted = "'";
  quoted += path.string();
  quoted += '\'';
  return quoted;
}

// Starts the interactive shell of args on a terminal with the environment
// env, types each of inputs once its prompt shows, each in one write so
// that no key sequence arrives split, and returns when it has ended.
void converse(std::vector<std::string> args, std::vector<std::string> env,
              const std::vector<std::string>& inputs) {
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    for (std::string& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  std::string shown;
  std::size_t next = 0;
  bool ready = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      ADD_FAILURE() << args[0] << " did not finish; the terminal showed:\n" << shown;
      break;
    }
    short want = POLLIN;
    if (ready && next < inputs.size()) want |= POLLOUT;
    pollfd p{master, want, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    if (p.revents & POLLIN) {
      char buffer[4096];
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;  // the shell has gone: EIO on the terminal
      shown.append(buffer, static_cast<std::size_t>(n));
      ready = ready || shown.find("@ready@") != std::string::npos;
    } else if (p.revents & POLLOUT) {
      const std::string& input = inputs[next++];
      if (write(master, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
        kill(pid, SIGKILL);
        ADD_FAILURE() << "could not type " << input;
        break;
      }
    } else if (p.revents & (POLLHUP | POLLERR)) {
      break;
    }
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
}

// A user's interactive bash: bash-completion loaded, PATH set, the commands
// of setup run (they source the completion file) and the working directory
// cwd. Each of keys is typed at an empty line; what that line then holds is
// returned, one entry for each.
std::vector<std::string> typed(const std::string& path, const std::string& setup,
                               const fs::path& cwd, const std::vector<std::string>& keys) {
  TempDir home;
  fs::path dump = home / "lines";
  std::ofstream(home / "rc") << ". " << bash_completion << "\n"
                             << "PATH=" << sq(path) << "\n"
                             << setup << "\n"
                             << "cd " << sq(cwd) << " || exit 3\n"
                             << "bind -x '\"\\C-xl\": printf \"%s\\0\" \"$READLINE_LINE\" >>"
                             << dump.string() << "'\n"
                             << "PS1='@ready@ '\n";
  // After each: the line written out (C-x l), then emptied (C-a C-k).
  std::vector<std::string> inputs;
  for (const std::string& k : keys) inputs.push_back(k + "\x18l\x01\x0b");
  inputs.push_back("exit\n");
  // Readline with its own default settings, whatever this machine's
  // inputrc sets.
  converse({"/bin/bash", "--rcfile", (home / "rc").string(), "-i"},
           {"HOME=" + home.path().string(), "TERM=dumb", "INPUTRC=/dev/null", "PATH=/usr/bin:/bin"},
           inputs);
  std::ifstream in(dump, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line, '\0');) lines.push_back(line);
  EXPECT_EQ(lines.size(), keys.size()) << "not every line came back";
  return lines;
}

// Every file below root, as paths relative to it.
std::vector<std::string> tree(const fs::path& root) {
  std::vector<std::string> all;
  for (const auto& e : fs::recursive_directory_iterator(root))
    all.push_back(fs::relative(e.path(), root).string());
  std::sort(all.begin(), all.end());
  return all;
}

bool ran_something(const fs::path& root) {
  for (const std::string& name : tree(root))
    if (name.find("PWNED") != std::string::npos && name.find('>') == std::string::npos) return true;
  return false;
}

// Files whose names would run a command if evaluated, and others the
// filters' command line can or cannot carry after a brace. Each readable
// one has its own number of lines, so that a count tells which was read.
struct Hostile {
  std::string name;
  int lines;  // 0: a name no brace word carries, never offered there
};

const std::vector<Hostile> hostile_files = {
    {"titles.txt", 1}, {"it's.txt", 2},     {"a!c", 3},       {"$(>PWNED1)", 4},
    {"`>PWNED2`", 5},  {"-dash", 6},        {"x*", 7},        {"nl\nname", 8},
    {"a b", 0},        {"$(>PWNED3 x)", 0}, {"tab\there", 0}, {"out.txt", 9},
};

void fill(const TempDir& work) {
  for (const Hostile& f : hostile_files) {
    std::string text;
    for (int k = 0; k < f.lines; ++k) text += "line\n";
    work.write(f.name, text);
  }
  fs::create_directories(work / "nested");
  work.write("nested/inner.txt", "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\n");
  fs::create_directories(work / "sp ace");
  work.write("sp ace/in.txt", "x\n");
}

class Completion : public staged::Installed {
 protected:
  void SetUp() override {
    if (access(bash_completion, R_OK) != 0) GTEST_SKIP() << "bash-completion is not installed";
  }
  static std::string completions() {
    return (prefix() / "share/bash-completion/completions/bracetools").string();
  }
  // PATH as the README's PATH line makes it.
  static std::string both() {
    return (prefix() / "bin").string() + ":" + bindir().string() + ":/usr/bin:/bin";
  }
  // The command line the user would run, as the shell runs it there.
  static Result execute(const std::string& line, const fs::path& cwd) {
    RunOptions options;
    options.cwd = cwd;
    options.env = {"PATH=" + both()};
    return testsupport::run("/bin/bash", {"-c", line}, options);
  }
};

struct Typed {
  std::string keys;
  std::string line;  // the line after the keys
};

// The three forms of a brace word the documents teach, and the others.
TEST_F(Completion, CompletesTheBraceWordInTheFormBegun) {
  TempDir work;
  fill(work);
  const std::vector<Typed> cases = {
      {"rowtally {ti\t", "rowtally {titles.txt "},
      {"rowtally '{ti\t", "rowtally '{titles.txt' "},
      {"rowtally \"{ti\t", "rowtally \"{titles.txt\" "},
      {"rowtally '}ou\t", "rowtally '}out.txt' "},
      {"sort }ou\t", "sort }out.txt "},
      // A quote, a ! and a newline in the name, written for each form.
      {"rowtally {it\t", "rowtally {it\\'s.txt "},
      {"rowtally '{it\t", "rowtally '{it'\\''s.txt' "},
      {"rowtally \"{it\t", "rowtally \"{it's.txt\" "},
      {"rowtally {a\t", "rowtally {a\\!c "},
      {"rowtally \"{a\t", "rowtally \"{a\"\\!\"c\" "},
      {"rowtally '{nl\t", "rowtally '{nl\nname' "},
      {"rowtally {nl\t", "rowtally {$'nl\\nname' "},
      // A directory is completed into, quoted or not.
      {"rowtally {ne\t", "rowtally {nested/"},
      {"rowtally {ne\ti\t", "rowtally {nested/inner.txt "},
      {"rowtally '{ne\t", "rowtally '{nested/'"},
      {"rowtally '{ne\ti\t", "rowtally '{nested/inner.txt' "},
      // Names a brace word cannot carry are not offered, nor is anything
      // where the shell would expand the word first.
      {"rowtally {sp\t", "rowtally {sp"},
      {"rowtally {ta\t", "rowtally {ta"},
      {"rowtally \"{$\t", "rowtally \"{$"},
      // Everything offered after a bare brace, as the shell would list it.
      {"rowtally {\x1b*",
       "rowtally {$'nl\\nname' {-dash {\\$\\(\\>PWNED1\\) {\\`\\>PWNED2\\` {a\\!c {it\\'s.txt "
       "{nested/ {out.txt {titles.txt {x\\* "},
      // Through the entry point; detamp's words are the shell's own.
      {"bracetools rowtally '{ti\t", "bracetools rowtally '{titles.txt' "},
      {"bracetools detamp ti\t", "bracetools detamp titles.txt "},
      {"detamp {ti\t", "detamp {ti"},
      {"detamp ne\t", "detamp nested/"},
      // Other words of a filter: the shell's own file names.
      {"find x ne\t", "find x nested/"},
      {"find x 'a \t", "find x 'a b' "},
  };
  std::vector<std::string> keys;
  for (const Typed& c : cases) keys.push_back(c.keys);
  std::vector<std::string> lines = typed(both(), ". " + sq(completions()), work.path(), keys);
  for (std::size_t k = 0; k < cases.size() && k < lines.size(); ++k)
    EXPECT_EQ(lines[k], cases[k].line) << "typed: " << cases[k].keys;
  EXPECT_FALSE(ran_something(work.path()));
}

// Each word a Tab makes after a brace, in each of the three forms, run as
// the user would run it: rowtally counts the lines of the very file shown.
TEST_F(Completion, EveryOfferedWordRedirectsFromItsFile) {
  TempDir work;
  fill(work);
  struct Prefix {
    std::string bare, single, dbl;  // the start of the name as typed in each form
    std::string name;
    int lines;
  };
  const std::vector<Prefix> prefixes = {
      {"ti", "ti", "ti", "titles.txt", 1},
      {"it", "it", "it", "it's.txt", 2},
      {"a", "a", "a", "a!c", 3},
      {"\\$", "$", "\\$", "$(>PWNED1)", 4},
      {"\\`", "`", "\\`", "`>PWNED2`", 5},
      {"-", "-", "-", "-dash", 6},
      {"x", "x", "x", "x*", 7},
      {"nl", "nl", "nl", "nl\nname", 8},
      {"nested/i", "nested/i", "nested/i", "nested/inner.txt", 10},
  };
  std::vector<std::string> keys;
  std::vector<const Prefix*> of;
  for (const Prefix& p : prefixes) {
    for (const std::string& k :
         {"rowtally {" + p.bare, "rowtally '{" + p.single, "rowtally \"{" + p.dbl}) {
      keys.push_back(k + "\t");
      of.push_back(&p);
    }
  }
  std::vector<std::string> lines = typed(both(), ". " + sq(completions()), work.path(), keys);
  for (std::size_t k = 0; k < lines.size() && k < keys.size(); ++k) {
    SCOPED_TRACE("typed: " + keys[k] + " got: " + lines[k]);
    EXPECT_NE(lines[k] + "\t", keys[k]) << "nothing completed";
    Result counted = execute(lines[k], work.path());
    EXPECT_EQ(counted.out, std::to_string(of[k]->lines) + "\n") << counted.err;
  }
  EXPECT_FALSE(ran_something(work.path()));
}

// Not sourced at all: bash-completion loads the file from its directory
// under XDG_DATA_DIRS (by default /usr/share, as the package installs it)
// when bracetools or detamp is first completed.
TEST_F(Completion, LoadedByBashCompletionOnFirstUse) {
  TempDir work;
  fill(work);
  std::vector<std::string> lines =
      typed(both(), "XDG_DATA_DIRS=" + sq(prefix() / "share"), work.path(),
            {"bracetools ro\x1b*", "detamp ne\t", "bracetools rowtally '{ti\t"});
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "bracetools rotix rowtally ");
  EXPECT_EQ(lines[1], "detamp nested/");
  EXPECT_EQ(lines[2], "bracetools rowtally '{titles.txt' ");
  EXPECT_FALSE(ran_something(work.path()));
}

// The private directory is the one beside the sourced file, fixed when it
// was sourced by a relative path: a tree that a later working directory
// finds three levels up, full of hostile names, is never looked at.
TEST_F(Completion, SourcedByARelativePathStaysWithItsTree) {
  TempDir other;
  fs::path deep = other / "a/b/c";
  fs::create_directories(deep);
  fs::create_directories(other / "lib/bracetools/bin");
  for (const std::string name : {"$(>PWNED1)", "`>PWNED2`", "-rf", "*", "ro'x"}) {
    fs::path p = other / "lib/bracetools/bin" / name;
    std::ofstream(p) << "#!/bin/sh\n";
    fs::permissions(p, fs::perms::owner_all);
  }
  std::string setup =
      "cd " + sq(prefix() / "share/bash-completion/completions") + " && . ./bracetools";
  std::vector<std::string> lines =
      typed(both(), setup, deep, {"bracetools \x1b*", "bracetools ro\x1b*"});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "bracetools --bindir --help --version detamp find glyphtally ixlay parrox rotix "
            "rowtally sort termtally ");
  EXPECT_EQ(lines[1], "bracetools rotix rowtally ");
  EXPECT_FALSE(ran_something(other.path()));
}

// A private directory holding hostile names besides one program, sourced
// by its absolute path: only the program is offered, and nothing runs.
TEST_F(Completion, HostileNamesInThePrivateDirectoryRunNothing) {
  TempDir fake;
  fs::create_directories(fake / "share/bash-completion/completions");
  fs::copy_file(completions(), fake / "share/bash-completion/completions/bracetools");
  fs::path bin = fake / "lib/bracetools/bin";
  fs::create_directories(bin);
  fs::create_symlink(fs::canonical(bindir() / "rowtally"), bin / "rowtally");
  for (const std::string name : {"$(>PWNED1)", "`>PWNED2`", "-rf", "*", "$(>PWNED3 x)"}) {
    std::ofstream(bin / name) << "#!/bin/sh\n";
    fs::permissions(bin / name, fs::perms::owner_all);
  }
  TempDir work;
  work.write("titles.txt", "x\n");
  std::string path = (prefix() / "bin").string() + ":" + bin.string() + ":/usr/bin:/bin";
  std::vector<std::string> lines =
      typed(path, ". " + sq(fake / "share/bash-completion/completions/bracetools"), work.path(),
            {"bracetools \x1b*", "rowtally '{ti\t"});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "bracetools --bindir --help --version rowtally ");
  EXPECT_EQ(lines[1], "rowtally '{titles.txt' ");
  EXPECT_FALSE(ran_something(fake.path()));
  EXPECT_FALSE(ran_something(work.path()));
}

// Which commands the file takes over: a private program only while PATH
// finds it, so the system's sort and find keep their own completion.
TEST_F(Completion, RegistersAPrivateProgramOnlyWhenPathFindsIt) {
  const std::string script = R"(
    . "$1"
    for c in bracetools detamp sort find rowtally; do
      complete -p "$c" >/dev/null 2>&1 && echo "$c"
    done
  )";
  auto registered = [&](const std::string& path) {
    RunOptions options;
    options.env = {"PATH=" + path};
    Result r = testsupport::run("/bin/bash", {"-c", script, "bash", completions()}, options);
    EXPECT_EQ(r.err, "");
    return r.out;
  };
  EXPECT_EQ(registered((prefix() / "bin").string() + ":/usr/bin:/bin"), "bracetools\ndetamp\n");
  EXPECT_EQ(registered(both()), "bracetools\ndetamp\nsort\nfind\nrowtally\n");
}


// zsh and fish, driven as bash is: each shell's own start-up file sets PATH
// and runs setup (which loads the completion as the shell would, or
// sources it), a key C-x l writes the line out and empties it.
enum class Shell { zsh, fish };

const char* shell_path(Shell shell) { return shell == Shell::zsh ? "/usr/bin/zsh" : "/usr/bin/fish"; }

// The shell by name in the tests' names and messages.
void PrintTo(Shell shell, std::ostream* os) { *os << (shell == Shell::zsh ? "zsh" : "fish"); }

std::vector<std::string> typed_in(Shell shell, const std::string& path, const std::string& setup,
                                  const fs::path& cwd, const std::vector<std::string>& keys,
                                  const std::vector<std::string>& extra_env = {}) {
  TempDir home;
  fs::path dump = home / "lines";
  std::vector<std::string> env = {"HOME=" + home.path().string(), "TERM=dumb", "PATH=/usr/bin:/bin"};
  env.insert(env.end(), extra_env.begin(), extra_env.end());
  std::vector<std::string> args = {shell_path(shell), "-i"};
  if (shell == Shell::zsh) {
    env.push_back("ZDOTDIR=" + home.path().string());
    std::ofstream(home / ".zshrc")
        << "PATH=" << sq(path) << "\n"
        << setup << "\n"
        << "cd " << sq(cwd) << " || exit 3\n"
        << "dump() { print -rn -- \"$BUFFER\"$'\\0' >>" << sq(dump) << "; BUFFER= }\n"
        << "zle -N dump && bindkey '^Xl' dump\n"
        << "PS1='@ready@ '\n";
  } else {
    env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    fs::create_directories(home / "config/fish");
    std::ofstream(home / "config/fish/config.fish")
        << "function fish_greeting; end\n"
        << "function fish_prompt; echo -n '@ready@ '; end\n"
        << "set PATH " << sq(path) << "\n"
        << "set PATH (string split : $PATH)\n"
        << setup << "\n"
        << "cd " << sq(cwd) << "; or exit 3\n"
        << "bind \\cxl 'printf \"%s\\0\" (commandline | string collect) >>" << sq(dump)
        << "; commandline \"\"'\n";
  }
  std::vector<std::string> inputs;
  for (const std::string& k : keys) inputs.push_back(k + "\x18l");
  inputs.push_back("exit\n");
  converse(args, env, inputs);
  std::ifstream in(dump, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line, '\0');) lines.push_back(line);
  EXPECT_EQ(lines.size(), keys.size()) << "not every line came back";
  return lines;
}

class OtherShells : public Completion, public ::testing::WithParamInterface<Shell> {
 protected:
  void SetUp() override {
    if (access(shell_path(GetParam()), X_OK) != 0)
      GTEST_SKIP() << shell_path(GetParam()) << " is not installed";
  }
  bool zsh() const { return GetParam() == Shell::zsh; }
  // The installed file, sourced after the README's PATH line.
  std::string sourced() const {
    return zsh() ? "autoload -Uz compinit && compinit -u -D && . " +
                       sq(prefix() / "share/zsh/vendor-completions/_bracetools")
                 : "source " + sq(prefix() / "share/fish/vendor_completions.d/bracetools.fish");
  }
  // The line run by the same shell.
  Result execute_in(const std::string& line, const fs::path& cwd) const {
    RunOptions options;
    options.cwd = cwd;
    options.env = {"PATH=" + both(), "HOME=" + cwd.string()};
    return testsupport::run(shell_path(GetParam()), {zsh() ? "-fc" : "-c", line}, options);
  }
};

// The three forms of a brace word in each shell (fish takes a bare brace
// only escaped), a directory completed into, names no brace word carries
// never offered, and the other words left to the shell.
TEST_P(OtherShells, CompleteTheBraceWordInTheFormBegun) {
  TempDir work;
  fill(work);
  const std::string bare = zsh() ? "{" : "\\{";
  const std::vector<Typed> cases = {
      {"rowtally " + bare + "ti\t", "rowtally " + bare + "titles.txt "},
      {"rowtally '{ti\t", "rowtally '{titles.txt' "},
      {"rowtally \"{ti\t", "rowtally \"{titles.txt\" "},
      {"rowtally '}ou\t", "rowtally '}out.txt' "},
      {"sort \"}ou\t", "sort \"}out.txt\" "},
      {"rowtally '{ne\ti\t", "rowtally '{nested/inner.txt' "},
      {"rowtally " + bare + "ne\ti\t", "rowtally " + bare + "nested/inner.txt "},
      {"rowtally '{sp\t", "rowtally '{sp"},
      {"rowtally '{ta\t", "rowtally '{ta"},
      {"bracetools rowt\t", "bracetools rowtally "},
      {"bracetools rowtally '{ti\t", "bracetools rowtally '{titles.txt' "},
      {"bracetools detamp ti\t", "bracetools detamp titles.txt "},
      {"detamp ne\t", "detamp nested/"},
      {"find x ne\t", "find x nested/"},
  };
  std::vector<std::string> keys;
  for (const Typed& c : cases) keys.push_back(c.keys);
  std::vector<std::string> lines = typed_in(GetParam(), both(), sourced(), work.path(), keys);
  for (std::size_t k = 0; k < cases.size() && k < lines.size(); ++k)
    EXPECT_EQ(lines[k], cases[k].line) << "typed: " << cases[k].keys;
  EXPECT_FALSE(ran_something(work.path()));
}

// Each word a Tab makes after a brace, in each form, run by the same shell:
// rowtally counts the lines of the very file shown.
TEST_P(OtherShells, EveryOfferedWordRedirectsFromItsFile) {
  TempDir work;
  fill(work);
  struct Prefix {
    std::string start;  // the start of the name as typed in every form
    int lines;
  };
  std::vector<Prefix> prefixes = {{"ti", 1}, {"it", 2}, {"a", 3},  {"-", 6},
                                  {"x", 7},  {"o", 9},  {"nested/i", 10}};
  // Names that only the shell's own quoting can carry.
  if (zsh()) prefixes.push_back({"nl", 8});
  std::vector<std::string> keys;
  std::vector<int> want;
  for (const Prefix& p : prefixes) {
    for (const std::string& k : {std::string(zsh() ? "rowtally {" : "rowtally \\{") + p.start,
                                 "rowtally '{" + p.start, "rowtally \"{" + p.start}) {
      // zsh writes a ! in double quotes as \!, which only its history
      // expansion on a typed line turns back into !; zsh -c keeps it.
      if (zsh() && p.start == "a" && k[9] == '"') continue;
      keys.push_back(k + "\t");
      want.push_back(p.lines);
    }
  }
  std::vector<std::string> lines = typed_in(GetParam(), both(), sourced(), work.path(), keys);
  for (std::size_t k = 0; k < lines.size() && k < keys.size(); ++k) {
    SCOPED_TRACE("typed: " + keys[k] + " got: " + lines[k]);
    EXPECT_NE(lines[k] + "\t", keys[k]) << "nothing completed";
    Result counted = execute_in(lines[k], work.path());
    EXPECT_EQ(counted.out, std::to_string(want[k]) + "\n") << counted.err;
  }
  EXPECT_FALSE(ran_something(work.path()));
}

// Not sourced: each shell loads the file from its vendor directory, as
// the package installs it, when bracetools or detamp is first completed.
TEST_P(OtherShells, LoadedFromTheVendorDirectoryOnFirstUse) {
  TempDir work;
  fill(work);
  std::string setup = zsh() ? "fpath=(" + sq(prefix() / "share/zsh/vendor-completions") +
                                  " $fpath); autoload -Uz compinit && compinit -u -D"
                            : "";
  std::vector<std::string> env;
  if (!zsh()) env.push_back("XDG_DATA_DIRS=" + (prefix() / "share").string() + ":/usr/share");
  std::vector<std::string> lines =
      typed_in(GetParam(), both(), setup, work.path(),
               {"bracetools rowt\t", "detamp ne\t", "bracetools rowtally '{ti\t"}, env);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "bracetools rowtally ");
  EXPECT_EQ(lines[1], "detamp nested/");
  EXPECT_EQ(lines[2], "bracetools rowtally '{titles.txt' ");
}

// Sourcing prints nothing and takes over a private program only while PATH
// finds it; under zsh the bash file too, through bashcompinit.
TEST_P(OtherShells, SourcingIsQuietAndRegistersOnlyWhatPathFinds) {
  const std::string zsh_script = R"(
    autoload -Uz compinit bashcompinit && compinit -u -D && bashcompinit
    . "$1"
    for c in bracetools detamp sort find rowtally; do [[ $_comps[$c] == _bracetools* ]] && echo "$c"; done
    . "$2"
  )";
  const std::string fish_script = R"(
    source $argv[1]
    for c in bracetools detamp sort find rowtally; complete -c $c | string length -q; and echo $c; end
  )";
  auto registered = [&](const std::string& path) {
    RunOptions options;
    options.env = {"PATH=" + path, "HOME=" + prefix().string()};
    Result r = zsh() ? testsupport::run(
                           shell_path(GetParam()),
                           {"-fc", zsh_script, "zsh",
                            (prefix() / "share/zsh/vendor-completions/_bracetools").string(),
                            completions()},
                           options)
                     : testsupport::run(
                           shell_path(GetParam()),
                           {"-c", fish_script,
                            (prefix() / "share/fish/vendor_completions.d/bracetools.fish").string()},
                           options);
    EXPECT_EQ(r.err, "");
    return r.out;
  };
  EXPECT_EQ(registered((prefix() / "bin").string() + ":/usr/bin:/bin"), "bracetools\ndetamp\n");
  EXPECT_EQ(registered(both()), "bracetools\ndetamp\nsort\nfind\nrowtally\n");
}

INSTANTIATE_TEST_SUITE_P(Shells, OtherShells, ::testing::Values(Shell::zsh, Shell::fish),
                         [](const ::testing::TestParamInfo<Shell>& shell) {
                           return std::string(shell.param == Shell::zsh ? "zsh" : "fish");
                         });

}  // namespace
