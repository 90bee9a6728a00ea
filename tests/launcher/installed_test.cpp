// The install of this build, staged under a temporary DESTDIR with the
// prefix /usr as the package has it: what lands where, the entry point run
// from there (also after the tree is moved), man's choice of pages and the
// bash completion.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/launcher/stage.h"
#include "tests/support/run.h"

namespace fs = std::filesystem;
using testsupport::Result;
using testsupport::RunOptions;
using testsupport::TempDir;

namespace {

const std::vector<std::string> programs = {"sort",     "find",       "rotix",  "ixlay", "termtally",
                                           "rowtally", "glyphtally", "parrox", "detamp"};

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

class Installed : public staged::Installed {
 protected:
  static Result bracetools(const std::vector<std::string>& args, const std::string& input = "",
                           const fs::path& cwd = ".") {
    return testsupport::run(prefix() / "bin/bracetools", args, input, cwd);
  }
};

// Only the entry point, detamp and the cluster runner on PATH; the nine
// programs and their pages in the private directory; bracetools(1),
// detamp(1) and bracetools-dask(1) where man always looks.
TEST_F(Installed, LaysTheTreeOut) {
  EXPECT_EQ(names_in(prefix()), (std::set<std::string>{"bin", "lib", "share"}));
  EXPECT_EQ(names_in(prefix() / "bin"),
            (std::set<std::string>{"bracetools", "bracetools-dask", "detamp"}));
  EXPECT_EQ(fs::read_symlink(prefix() / "bin/detamp"), "../lib/bracetools/bin/detamp");
  EXPECT_EQ(names_in(prefix() / "lib"), std::set<std::string>{"bracetools"});
  std::set<std::string> pages;
  for (const std::string& p : programs) pages.insert(p + ".1.gz");
  EXPECT_EQ(names_in(bindir()), std::set<std::string>(programs.begin(), programs.end()));
  EXPECT_EQ(names_in(prefix() / "lib/bracetools/share/man/man1"), pages);
  EXPECT_EQ(names_in(prefix() / "share/man/man1"),
            (std::set<std::string>{"bracetools.1.gz", "bracetools-dask.1.gz", "detamp.1.gz"}));
  EXPECT_EQ(names_in(prefix() / "share/doc/bracetools"),
            (std::set<std::string>{"README.md", "copyright", "changelog.gz"}));
  EXPECT_EQ(names_in(prefix() / "share/bash-completion/completions"),
            (std::set<std::string>{"bracetools", "detamp"}));
  for (const std::string& p : programs) {
    EXPECT_EQ(access((bindir() / p).c_str(), X_OK), 0) << p;
  }
}

TEST_F(Installed, EntryPointAnswersItsOptions) {
  Result version = bracetools({"--version"});
  EXPECT_EQ(version.out, "bracetools " BRACETOOLS_VERSION "\n");
  EXPECT_EQ(version.status, 0);
  Result dir = bracetools({"--bindir"});
  EXPECT_EQ(dir.out, fs::canonical(bindir()).string() + "\n");
  EXPECT_EQ(dir.status, 0);
  Result unknown = bracetools({"nope"});
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err, "bracetools: no program named nope (bracetools --help lists them)\n");
  EXPECT_EQ(unknown.status, 1);
}

// The programs get their arguments exactly, braces included, and their
// status is what the caller sees.
TEST_F(Installed, EntryPointRunsThePrograms) {
  TempDir work;
  work.write("in.txt", "pear\napple\n");
  Result sorted = bracetools({"sort", "{in.txt", "}out.txt"}, "", work.path());
  EXPECT_EQ(sorted.status, 0) << sorted.err;
  EXPECT_EQ(work.read("out.txt"), "apple\npear\n");
  Result lines = bracetools({"rowtally", "{out.txt"}, "", work.path());
  EXPECT_EQ(lines.out, "2\n");
  Result echo = bracetools({"parrox", "--help"});
  EXPECT_EQ(echo.out, "--help\n");
  Result usage = bracetools({"detamp"});
  EXPECT_EQ(usage.status, 1);
  EXPECT_NE(usage.out + usage.err, "");
  Result linked = testsupport::run(prefix() / "bin/detamp", {});
  EXPECT_EQ(linked.status, 1);
  EXPECT_EQ(linked.out + linked.err, usage.out + usage.err);
}

// bracetools-dask runs the programs that the bracetools beside it names, not
// any on PATH: sort's own refusal of a bad key comes back before a cluster
// is wanted (the scheduler named is nowhere).
TEST_F(Installed, ClusterRunnerFindsTheProgramsBesideIt) {
  TempDir work;
  work.write("in.txt", "a\n");
  Result bad = testsupport::run(prefix() / "bin/bracetools-dask",
                                {"--scheduler", "tcp://127.0.0.1:9", "sort", "0", "in.txt"}, "",
                                work.path());
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, "Invalid Argument. Syntax: sort [startpos] [endpos]\n");
}

// bracetools becomes the program: the process waiting on a fifo is the
// private termtally itself, and a signal ends it as it ends termtally.
TEST_F(Installed, EntryPointIsReplacedByTheProgram) {
  TempDir work;
  fs::path fifo = work / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string self = (prefix() / "bin/bracetools").string();
  std::string in = "{";
  in += fifo.string();
  std::vector<char*> argv = {self.data(), const_cast<char*>("termtally"), in.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  fs::path exe = "/proc/" + std::to_string(pid) + "/exe";
  fs::path want = fs::canonical(bindir() / "termtally");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::error_code ec;
  while (fs::read_symlink(exe, ec) != want && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(fs::read_symlink(exe, ec), want);
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

// The tree works wherever it is: an unpacked package, a moved prefix.
TEST_F(Installed, EntryPointFollowsAMovedTree) {
  TempDir elsewhere;
  fs::path moved = elsewhere / "opt";
  fs::rename(prefix(), moved);
  Result dir = testsupport::run(moved / "bin/bracetools", {"--bindir"});
  Result echo = testsupport::run(moved / "bin/bracetools", {"parrox", "moved"});
  fs::rename(moved, prefix());
  EXPECT_EQ(dir.out, fs::canonical(elsewhere.path()).string() + "/opt/lib/bracetools/bin\n");
  EXPECT_EQ(echo.out, "moved\n");
}

// man finds the private pages beside the private directory on PATH, and
// only then: plain `man -w sort` stays with the system's page.
TEST_F(Installed, ManFindsPrivatePagesOnlyThroughPath) {
  if (access("/usr/bin/man", X_OK) != 0) GTEST_SKIP() << "man is not installed";
  auto where = [](const std::string& path, const std::string& page) {
    return testsupport::run("/usr/bin/env", {"-u", "MANPATH", "PATH=" + path, "man", "-w", page})
        .out;
  };
  const std::string system = "/usr/bin:/bin";
  const std::string ours = fs::canonical(bindir()).string() + ":" + system;
  EXPECT_EQ(where(ours, "sort"),
            fs::canonical(prefix()).string() + "/lib/bracetools/share/man/man1/sort.1.gz\n");
  EXPECT_EQ(where(system, "sort").find(fs::canonical(prefix()).string()), std::string::npos);
}

// Completion in bash: the file is sourced with a PATH, COMP_WORDS and
// COMP_CWORD are set, the function registered for the command is called
// and COMPREPLY printed, sorted.
struct Completion {
  std::string path;  // which directories PATH holds: "public" or "both"
  std::vector<std::string> words;
  std::string want;  // COMPREPLY one per line, sorted; "unregistered" when none is
};

std::string complete(const fs::path& prefix, const fs::path& dir, const Completion& c) {
  const std::string script = R"(
    . "$1"; cd "$2" || exit 2; shift 2
    COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    compspec=$(complete -p "$1" 2>/dev/null) || { echo unregistered; exit 0; }
    fn=${compspec#*-F }; fn=${fn%% *}
    "$fn"
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
  )";
  std::string path = (prefix / "bin").string();
  if (c.path == "both") {
    path += ':';
    path += (prefix / "lib/bracetools/bin").string();
  }
  std::vector<std::string> args = {
      "-c", script, "bash", (prefix / "share/bash-completion/completions/bracetools").string(),
      dir.string()};
  args.insert(args.end(), c.words.begin(), c.words.end());
  RunOptions options;
  options.env = {"PATH=" + path + ":/usr/bin:/bin"};
  Result r = testsupport::run("/bin/bash", args, options);
  EXPECT_EQ(r.err, "");
  return r.out;
}

TEST_F(Installed, CompletionInBash) {
  TempDir work;
  work.write("notes.txt", "");
  work.write("report.tqt", "");
  work.write("my file.txt", "");
  fs::create_directory(work / "nested");
  const std::vector<Completion> cases = {
      // After a brace, file names with the brace kept; a directory is completed into.
      {"both", {"rowtally", "{no"}, "{notes.txt\n"},
      {"both", {"sort", "}ne"}, "}nested/\n"},
      {"both", {"sort", "{my"}, "{my\\ file.txt\n"},
      {"both", {"find", "x", "n"}, "nested/\nnotes.txt\n"},
      {"public", {"detamp", "re"}, "report.tqt\n"},
      // After bracetools, the programs and the options; then files.
      {"public", {"bracetools", "ro"}, "rotix\nrowtally\n"},
      {"public", {"bracetools", "--b"}, "--bindir\n"},
      {"public",
       {"bracetools", ""},
       "--bindir\n--help\n--version\ndetamp\nfind\nglyphtally\nixlay\nparrox\nrotix\n"
       "rowtally\nsort\ntermtally\n"},
      {"public", {"bracetools", "sort", "{no"}, "{notes.txt\n"},
      // The system's sort and find keep their own completion while PATH finds them.
      {"public", {"sort", "{no"}, "unregistered\n"},
      {"public", {"find", "x", "n"}, "unregistered\n"},
  };
  for (const Completion& c : cases) {
    std::string shown;
    for (const std::string& w : c.words) shown += " [" + w + "]";
    SCOPED_TRACE(c.path + ":" + shown);
    EXPECT_EQ(complete(prefix(), work.path(), c), c.want);
  }
}

}  // namespace

namespace {

// In the build tree the entry point runs the programs built beside it.
TEST(BuildTree, EntryPointRunsTheBuiltPrograms) {
  Result echo = testsupport::run(testsupport::program("bracetools"), {"parrox", "a", "'b  c'"});
  EXPECT_EQ(echo.out, "a b  c\n");
  Result dir = testsupport::run(testsupport::program("bracetools"), {"--bindir"});
  EXPECT_EQ(fs::canonical(dir.out.substr(0, dir.out.size() - 1)),
            fs::canonical(BRACETOOLS_BIN_DIR));
}

}  // namespace
