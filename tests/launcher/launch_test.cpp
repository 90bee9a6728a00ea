// The entry point on a fake host: which program it would start, with which
// argument vector, and what it says when it starts none.
#include "launcher/launch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

class FakeHost : public launcher::Host {
 public:
  std::string own = "/opt/tools/bin/bracetools";
  bool own_fails = false;
  // Why a write to standard output, or its close, fails; empty: it succeeds.
  std::string out_fails, close_fails;
  std::string out_text, err_text;
  int closes = 0;
  std::string exec_path;
  Args exec_argv;
  int execs = 0;

  std::string ownpath() override {
    if (own_fails) throw launcher::HostError("/proc/self/exe: No such file or directory");
    return own;
  }
  void out(std::string_view text) override {
    if (!out_fails.empty()) throw launcher::HostError(out_fails);
    out_text += text;
  }
  void closeout() override {
    ++closes;
    if (!close_fails.empty()) throw launcher::HostError(close_fails);
  }
  void err(std::string_view text) override { err_text += text; }
  std::string exec(const std::string& path, const Args& argv) override {
    ++execs;
    exec_path = path;
    exec_argv = argv;
    return "No such file or directory";
  }
};

TEST(Privatedir, BesideThePrefixOfTheEntryPoint) {
  EXPECT_EQ(launcher::privatedir("/usr/bin/bracetools"), "/usr/lib/bracetools/bin");
  EXPECT_EQ(launcher::privatedir("/tmp/stage/usr/local/bin/bracetools"),
            "/tmp/stage/usr/local/lib/bracetools/bin");
  EXPECT_EQ(launcher::privatedir("/bin/bracetools"), "/lib/bracetools/bin");
}

// A program name is looked up in the private directory only; the arguments
// go on untouched, options and braces included, with the name as argv[0].
TEST(Launch, RunsTheNamedProgramWithTheArgumentsAsGiven) {
  const std::vector<Args> calls = {
      {"parrox", "--help"},
      {"sort", "{in", "}out", "1", "10"},
      {"find", "\"%a?*g$\"", "notes.txt", "", " two  blanks "},
      {"detamp"},
  };
  for (const Args& args : calls) {
    SCOPED_TRACE(args[0]);
    FakeHost host;
    int status = launcher::launch(args, host);
    EXPECT_EQ(host.execs, 1);
    EXPECT_EQ(host.exec_path, "/opt/tools/lib/bracetools/bin/" + args[0]);
    EXPECT_EQ(host.exec_argv, args);
    // exec only returns on failure: the path and the reason, as a shell
    // reports a command it cannot run.
    EXPECT_EQ(host.err_text, "bracetools: /opt/tools/lib/bracetools/bin/" + args[0] +
                                 ": No such file or directory\n");
    EXPECT_EQ(status, 127);
  }
}

// Anything but one of the nine names is refused before the host is asked
// where the programs are: no path, no option spelling, no empty name.
TEST(Launch, RefusesANameThatIsNoProgram) {
  for (const std::string name : {"nope", "../bin/sort", "/bin/sh", "Sort", "", "-h", "--bindirx"}) {
    SCOPED_TRACE(name);
    FakeHost host;
    host.own_fails = true;
    EXPECT_EQ(launcher::launch({name, "x"}, host), 1);
    EXPECT_EQ(host.execs, 0);
    EXPECT_EQ(host.out_text, "");
    EXPECT_EQ(host.err_text,
              "bracetools: no program named " + name + " (bracetools --help lists them)\n");
  }
}

TEST(Launch, HelpListsEveryProgramWithOneLine) {
  for (const Args& args : {Args{}, Args{"--help"}}) {
    FakeHost host;
    EXPECT_EQ(launcher::launch(args, host), 0);
    EXPECT_EQ(host.err_text, "");
    EXPECT_EQ(host.execs, 0);
    EXPECT_EQ(host.out_text.rfind("usage: bracetools PROGRAM [ARGUMENT...]\n", 0), 0u);
    for (const char* name : {"sort", "find", "rotix", "ixlay", "termtally", "rowtally",
                             "glyphtally", "parrox", "detamp"}) {
      EXPECT_NE(host.out_text.find(std::string("\n  ") + name + " "), std::string::npos) << name;
    }
  }
}

TEST(Launch, VersionIsTheProjects) {
  FakeHost host;
  EXPECT_EQ(launcher::launch({"--version"}, host), 0);
  EXPECT_EQ(host.out_text, "bracetools " BRACETOOLS_VERSION "\n");
}

TEST(Launch, BindirPrintsThePrivateDirectory) {
  FakeHost host;
  host.own = "/home/me/unpacked/usr/bin/bracetools";
  EXPECT_EQ(launcher::launch({"--bindir"}, host), 0);
  EXPECT_EQ(host.out_text, "/home/me/unpacked/usr/lib/bracetools/bin\n");
  EXPECT_EQ(host.err_text, "");
}

// Every answer on standard output is checked to its close: a write or the
// close that fails is one line on the error stream and status 1.
TEST(Launch, AnswerThatCannotBeWrittenFails) {
  for (const Args& args : {Args{}, Args{"--help"}, Args{"--version"}, Args{"--bindir"}}) {
    for (bool at_close : {false, true}) {
      SCOPED_TRACE((args.empty() ? std::string("(none)") : args[0]) + (at_close ? " close" : ""));
      FakeHost host;
      (at_close ? host.close_fails : host.out_fails) = "No space left on device";
      EXPECT_EQ(launcher::launch(args, host), 1);
      EXPECT_EQ(host.err_text, "bracetools: standard output: No space left on device\n");
      EXPECT_EQ(host.execs, 0);
    }
  }
}

TEST(Launch, AnswerIsClosedOnceWritten) {
  for (const Args& args : {Args{}, Args{"--version"}, Args{"--bindir"}}) {
    FakeHost host;
    EXPECT_EQ(launcher::launch(args, host), 0);
    EXPECT_EQ(host.closes, 1);
  }
}

// A relative place of its own file would make the directory depend on where
// the caller stands: nothing is printed and nothing started.
TEST(Launch, OwnFileMustBeAbsolute) {
  for (const Args& args : {Args{"--bindir"}, Args{"rowtally"}}) {
    FakeHost host;
    host.own = "bin/bracetools";
    EXPECT_EQ(launcher::launch(args, host), 1);
    EXPECT_EQ(host.execs, 0);
    EXPECT_EQ(host.out_text, "");
    EXPECT_EQ(host.err_text,
              "bracetools: cannot find its own file: bin/bracetools: not an absolute path\n");
  }
}

TEST(Launch, WithoutItsOwnFileNothingIsStarted) {
  for (const Args& args : {Args{"--bindir"}, Args{"sort"}}) {
    FakeHost host;
    host.own_fails = true;
    EXPECT_EQ(launcher::launch(args, host), 1);
    EXPECT_EQ(host.execs, 0);
    EXPECT_EQ(host.out_text, "");
    EXPECT_EQ(host.err_text,
              "bracetools: cannot find its own file: /proc/self/exe: No such file or directory\n");
  }
}

}  // namespace
