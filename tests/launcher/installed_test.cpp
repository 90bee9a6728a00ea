// The install of this build, staged under a temporary DESTDIR with the
// prefix /usr as the package has it: what lands where, the entry point run
// from there (also after the tree is moved) and man's choice of pages.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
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

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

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

  // command, run by the shell on the installed tree with only its public bin
  // before the system's on PATH, shows the page of name.
  static void showspage(const std::string& command, const std::string& name) {
    SCOPED_TRACE(command);
    RunOptions options;
    options.env = {"PATH=" + (prefix() / "bin").string() + ":/usr/bin:/bin", "MANPATH=",
                   "MANPAGER=cat"};
    Result r = testsupport::run("/bin/sh", {"-c", command}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string title = name;
    for (char& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(r.out.rfind(title + "(1)", 0), 0u) << r.out.substr(0, 200);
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
  EXPECT_EQ(names_in(prefix() / "lib"), (std::set<std::string>{"bracetools", "python3"}));
  EXPECT_EQ(names_in(prefix() / "lib/python3/dist-packages"),
            std::set<std::string>{"bracetools_dask"});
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

// Installed under the umask 000, every directory and file still has the mode
// the install gives it: nothing is writable but by its owner.
TEST_F(Installed, GivesEveryEntryItsMode) {
  int entries = 0;
  for (const auto& entry : fs::recursive_directory_iterator(prefix().parent_path())) {
    if (entry.is_symlink()) continue;
    ++entries;
    struct stat st {};
    ASSERT_EQ(lstat(entry.path().c_str(), &st), 0) << entry.path();
    mode_t mode = st.st_mode & 07777;
    bool program = entry.path().parent_path().filename() == "bin";
    mode_t want = entry.is_directory() || program ? 0755 : 0644;
    EXPECT_EQ(mode, want) << entry.path() << " has " << std::oct << mode;
  }
  EXPECT_GT(entries, 20);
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

// An answer that cannot be written, to a full device or to a standard
// output the entry point was started without, is a failure with one line.
TEST_F(Installed, EntryPointFailsWhenItCannotWrite) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"--help"}, {"--version"}, {"--bindir"}}) {
    for (bool full : {true, false}) {
      SCOPED_TRACE((args.empty() ? std::string("(none)") : args[0]) + (full ? " full" : " closed"));
      RunOptions options;
      if (full)
        options.stdout_file = "/dev/full";
      else
        options.close_stdout = true;
      Result r = testsupport::run(prefix() / "bin/bracetools", args, options);
      EXPECT_EQ(r.err, std::string("bracetools: standard output: ") +
                           (full ? "No space left on device" : "Bad file descriptor") + "\n");
      EXPECT_EQ(r.status, 1);
    }
  }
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

// bracetools-dask finds its Python package (its sources only, no compiled
// leftovers) in the installed tree, also once the tree is moved, as the
// unpacked .tar.gz is, and beside itself in the source tree. It runs the
// programs that the bracetools beside it names, not any on PATH: sort's own
// refusal of a bad key comes back before a cluster is wanted (the scheduler
// named is nowhere).
TEST_F(Installed, ClusterRunnerFindsTheProgramsBesideIt) {
  std::set<std::string> sources;
  for (const auto& entry : fs::directory_iterator(fs::path(SOURCE_DIR) / "scale/bracetools_dask"))
    if (entry.path().extension() == ".py") sources.insert(entry.path().filename());
  EXPECT_EQ(names_in(prefix() / "lib/python3/dist-packages/bracetools_dask"), sources);
  const std::string version = "bracetools-dask " BRACETOOLS_VERSION "\n";
  TempDir elsewhere;
  fs::path moved = elsewhere / "opt";
  fs::rename(prefix(), moved);
  Result there = testsupport::run(moved / "bin/bracetools-dask", {"--version"});
  fs::rename(moved, prefix());
  for (const fs::path& runner : {prefix() / "bin/bracetools-dask",
                                 fs::path(SOURCE_DIR) / "scale/bracetools-dask"}) {
    Result here = testsupport::run(runner, {"--version"});
    EXPECT_EQ(here.status, 0) << runner << here.err;
    EXPECT_EQ(here.out, version) << runner;
  }
  EXPECT_EQ(there.status, 0) << there.err;
  EXPECT_EQ(there.out, version);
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

// The pages a page names as ".BR name (1)".
std::set<std::string> namedpages(const std::string& page) {
  std::set<std::string> named;
  for (std::size_t at = page.find(".BR "); at != std::string::npos;
       at = page.find(".BR ", at + 1)) {
    std::size_t end = page.find(" (1)", at);
    if (end != std::string::npos && page.find('\n', at) > end)
      named.insert(page.substr(at + 4, end - at - 4));
  }
  return named;
}

// The documented line that opens a private program's page.
const std::string privatepage = R"(man -M "$(bracetools --bindir)/../share/man" )";

// Every page that bracetools(1) names opens on the installed tree with the
// one man line the page and the README give, whatever PATH holds besides
// the entry point.
TEST_F(Installed, EveryPageTheOverviewNamesOpensWithTheDocumentedLine) {
  if (access("/usr/bin/man", X_OK) != 0) GTEST_SKIP() << "man is not installed";
  const std::string line = privatepage + "rotix";
  std::string page = slurp(fs::path(SOURCE_DIR) / "docs/man/bracetools.1");
  std::string readme = slurp(fs::path(SOURCE_DIR) / "README.md");
  std::string plain;
  for (std::size_t at = 0; at < page.size(); ++at) {
    if (page.compare(at, 2, "\\-") == 0) ++at;
    plain += page[at];
  }
  EXPECT_NE(plain.find("\n" + line + "\n"), std::string::npos) << "not in bracetools.1";
  EXPECT_NE(readme.find("\n    " + line + "\n"), std::string::npos) << "not in README.md";
  std::set<std::string> named = namedpages(page);
  EXPECT_EQ(named, std::set<std::string>(programs.begin(), programs.end()));
  for (const std::string& name : named) showspage(privatepage + name, name);
}

// Every page that bracetools-dask(1) names opens on the installed tree: a
// program's with the documented line, the others with plain man.
TEST_F(Installed, EveryPageTheRunnersPageNamesOpens) {
  if (access("/usr/bin/man", X_OK) != 0) GTEST_SKIP() << "man is not installed";
  for (const std::string& name :
       namedpages(slurp(fs::path(SOURCE_DIR) / "docs/man/bracetools-dask.1"))) {
    bool ours = std::find(programs.begin(), programs.end(), name) != programs.end();
    showspage((ours ? privatepage : "man ") + name, name);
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
