// The real host: the command text rebuilt from the
// arguments, files opened by name, the same-file refusal by device and inode,
// the directory listing of regular files, and the real program end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "library/cmdline.h"
#include "library/host.h"
#include "library/streams.h"
#include "tests/support/run.h"

namespace {

// A redirection word: the brace, then the path.
std::string redirect(char brace, const std::filesystem::path& file) {
  std::string word(1, brace);
  word += file.string();
  return word;
}

// argv for PosixHost: a program name, then args.
struct Argv {
  explicit Argv(std::vector<std::string> args) : words(std::move(args)) {
    words.insert(words.begin(), "prog");
    for (auto& w : words) ptrs.push_back(w.data());
    ptrs.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(words.size()); }
  char** argv() { return ptrs.data(); }
  std::vector<std::string> words;
  std::vector<char*> ptrs;
};

struct TextCase {
  std::string_view name;
  std::vector<std::string> args;
  std::string_view want;
};

TEST(PosixHost, RebuildsTheCommandTextFromTheArguments) {
  const TextCase cases[] = {
      {"no arguments", {}, ""},
      {"words joined by single blanks", {"a", "b", "c"}, "a b c"},
      {"a blank without quotes is wrapped", {"x y"}, "\"x y\""},
      {"a tab without quotes is wrapped", {"x\ty"}, "\"x\ty\""},
      {"quotes pass unchanged", {"a", "\"b c\"", "d"}, "a \"b c\" d"},
      {"a single quote and a blank pass unchanged", {"it's here"}, "it's here"},
      {"braces pass unchanged", {"}out"}, "}out"},
      {"backslash and wildcards pass unchanged", {"\\*", "*.c"}, "\\* *.c"},
      {"bytes 255 pass", {"\xff"}, "\xff"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    Argv a(c.args);
    toollib::PosixHost h(a.argc(), a.argv());
    EXPECT_EQ(h.commandtext(), c.want);
  }
}

// The documented examples of the command text, through initio.
TEST(PosixHost, TheMappingExamplesGiveTheirArguments) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {{"a", "\"b c\"", "d"}, {"a", "b c", "d"}},
      {{"x y"}, {"x y"}},
      {{"--help"}, {"--help"}},
  };
  for (const Case& c : cases) {
    Argv a(c.args);
    toollib::PosixHost h(a.argc(), a.argv());
    toollib::usehost(h);
    toollib::initio();
    EXPECT_EQ(libtest::arguments(), c.want);
  }
}

TEST(PosixHost, RedirectedOutputGoesToTheFileAndEmptiesIt) {
  testsupport::TempDir dir;
  dir.write("out", "old contents that are longer\n");
  Argv a({redirect('}', dir / "out")});
  int status = toollib::run_filter(a.argc(), a.argv(), [] {
    for (char ch : std::string("new\n")) toollib::putc(ch);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(dir.read("out"), "new\n");
}

TEST(PosixHost, RedirectedInputIsRead) {
  testsupport::TempDir dir;
  dir.write("in", "abc\n");
  Argv a({redirect('{', dir / "in"), redirect('}', dir / "out")});
  int status = toollib::run_filter(a.argc(), a.argv(), [] {
    toollib::Line s;
    while (toollib::getlongline(s, toollib::FD_STDIN))
      for (std::size_t k = s.length(); k >= 1; --k) toollib::putc(s[k]);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(dir.read("out"), "\ncba");
}

// A regular file's extent follows its reads, and a seek passes over what is
// left up to the bytes to keep; a device and a pipe are no regular file.
TEST(PosixHost, ExtentFollowsReadsAndSeekPassesOver) {
  testsupport::TempDir dir;
  dir.write("in", "abcdef");
  Argv a({});
  toollib::PosixHost host(a.argc(), a.argv());
  auto file = host.openread((dir / "in").string());
  unsigned char buf[8];
  EXPECT_EQ(file->read(buf, 2), 2u);
  toollib::RegularFile* regular = file->regular();
  ASSERT_NE(regular, nullptr);
  toollib::FileExtent extent = regular->extent();
  EXPECT_EQ(extent.offset, 2u);
  EXPECT_EQ(extent.size, 6u);
  regular->seek(extent.size - 1);
  ASSERT_EQ(file->read(buf, sizeof buf), 1u);
  EXPECT_EQ(buf[0], 'f');
  EXPECT_EQ(regular->extent().offset, 6u) << "at the end";
  EXPECT_EQ(host.openread("/dev/zero")->regular(), nullptr);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[1]);
  EXPECT_EQ(host.openread("/dev/fd/" + std::to_string(ends[0]))->regular(), nullptr);
  ::close(ends[0]);
}

struct SameCase {
  std::string_view name;
  bool outfirst;
  bool hardlink;  // the output names a hard link to the input
};

TEST(PosixHost, TheSameFileInAndOutIsRefusedAndKept) {
  const SameCase cases[] = {
      {"input then output", false, false},
      {"output then input", true, false},
      {"output is a hard link to the input", false, true},
  };
  for (const SameCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    dir.write("f", "keep me\n");
    std::string in = (dir / "f").string();
    std::string out = in;
    if (c.hardlink) {
      out = (dir / "g").string();
      ASSERT_EQ(::link(in.c_str(), out.c_str()), 0);
    }
    Argv a(c.outfirst ? std::vector<std::string>{redirect('}', out), redirect('{', in)}
                      : std::vector<std::string>{redirect('{', in), redirect('}', out)});
    testing::internal::CaptureStderr();
    int status = toollib::run_filter(a.argc(), a.argv(), [] { toollib::putc('x'); });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, out + std::string(toollib::MSG_SAME_FILE) + "\n");
    EXPECT_EQ(dir.read("f"), "keep me\n");
  }
}

TEST(PosixHost, AMissingInputFileGivesStatus1AndALineNamingIt) {
  testsupport::TempDir dir;
  std::string name = (dir / "missing").string();
  Argv a({redirect('{', name)});
  testing::internal::CaptureStderr();
  int status = toollib::run_filter(a.argc(), a.argv(), [] {});
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err, "prog: " + name + ": No such file or directory\n");
}

TEST(PosixHost, ReadingADirectoryGivesStatus1AndALineNamingIt) {
  testsupport::TempDir dir;
  Argv a({redirect('{', dir.path())});
  testing::internal::CaptureStderr();
  int status = toollib::run_filter(a.argc(), a.argv(), [] {
    toollib::Char c = 0;
    toollib::getc(c);
  });
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err, "prog: " + dir.path().string() + ": Is a directory\n");
}

TEST(PosixHost, AnUncreatableOutputFileGivesStatus1AndALineNamingIt) {
  testsupport::TempDir dir;
  std::string name = (dir / "nodir" / "out").string();
  Argv a({redirect('}', name)});
  testing::internal::CaptureStderr();
  int status = toollib::run_filter(a.argc(), a.argv(), [] {});
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err, "prog: " + name + ": No such file or directory\n");
}

TEST(PosixHost, AWriteToDevFullGivesStatus1AndALineNamingIt) {
  Argv a({"}/dev/full"});
  testing::internal::CaptureStderr();
  int status = toollib::run_filter(a.argc(), a.argv(), [] { toollib::putc('x'); });
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err, "prog: /dev/full: No space left on device\n");
}

// The program's name is the last part of the path it was started by.
TEST(PosixHost, TheProgramNameIsWithoutItsDirectory) {
  for (const char* started : {"prog", "/usr/local/bin/prog", "./prog"}) {
    SCOPED_TRACE(started);
    std::string name = started;
    char* argv[] = {name.data(), nullptr};
    toollib::PosixHost h(1, argv);
    EXPECT_EQ(h.programname(), "prog");
  }
}

// A name's identity is that of the file it leads to, through links; a
// directory, a device and a missing name have none.
TEST(PosixHost, AFilesIdentityByNameIsThatOfTheOpenFile) {
  testsupport::TempDir dir;
  dir.write("f", "data\n");
  std::filesystem::create_symlink(dir / "f", dir / "link");
  std::filesystem::create_hard_link(dir / "f", dir / "hard");
  Argv a({});
  toollib::PosixHost h(a.argc(), a.argv());
  std::optional<toollib::FileId> id = h.openread((dir / "f").string())->id();
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(h.fileid((dir / "f").string()), id);
  EXPECT_EQ(h.fileid((dir / "link").string()), id);
  EXPECT_EQ(h.fileid((dir / "hard").string()), id);
  EXPECT_EQ(h.fileid(dir.path().string()), std::nullopt);
  EXPECT_EQ(h.fileid("/dev/null"), std::nullopt);
  EXPECT_EQ(h.fileid((dir / "missing").string()), std::nullopt);
}

// A regular file has bytes left to read until its offset reaches its size.
TEST(PosixHost, AFileHasUnreadBytesUntilItsEnd) {
  testsupport::TempDir dir;
  dir.write("f", "abc");
  dir.write("e", "");
  Argv a({});
  toollib::PosixHost h(a.argc(), a.argv());
  auto f = h.openread((dir / "f").string());
  unsigned char buf[2];
  EXPECT_TRUE(toollib::unread(*f));
  EXPECT_EQ(f->read(buf, 2), 2u);
  EXPECT_TRUE(toollib::unread(*f));
  EXPECT_EQ(f->read(buf, 2), 1u);
  EXPECT_FALSE(toollib::unread(*f));
  EXPECT_FALSE(toollib::unread(*h.openread((dir / "e").string())));
  EXPECT_FALSE(toollib::unread(*h.openread("/dev/zero")));
}

// blocksignals keeps the cleanup signals from the calling thread alone, and
// from the threads it makes meanwhile; blocksignals(false) gives them back.
TEST(PosixHost, BlockSignalsBlocksThemInTheCallingThreadOnly) {
  Argv a({});
  toollib::PosixHost h(a.argc(), a.argv());
  auto blocked = [] {
    sigset_t now;
    pthread_sigmask(SIG_BLOCK, nullptr, &now);
    std::vector<int> found;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ, SIGBUS})
      if (sigismember(&now, sig) == 1) found.push_back(sig);
    return found;
  };
  const std::vector<int> all{SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ, SIGBUS};
  std::vector<int> inthread, inchild;
  std::thread worker([&] {
    h.blocksignals(true);
    inthread = blocked();
  });
  worker.join();
  EXPECT_EQ(inthread, all);
  EXPECT_EQ(blocked(), std::vector<int>{});

  h.blocksignals(true);
  std::thread child([&] { inchild = blocked(); });
  h.blocksignals(false);
  child.join();
  EXPECT_EQ(inchild, all);
  EXPECT_EQ(blocked(), std::vector<int>{});
}

// The size of this process's descriptor table, as the system reports it.
std::size_t fdtablesize() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("FDSize:", 0) == 0) return std::stoul(line.substr(7));
  return 0;
}

// reservefiles grows the table to the count asked for and leaves nothing
// open; a count the open-file limit does not allow changes nothing.
TEST(PosixHost, ReserveFilesGrowsTheTableAndOpensNothing) {
  Argv a({});
  toollib::PosixHost h(a.argc(), a.argv());
  std::size_t before = fdtablesize();
  if (before == 0) GTEST_SKIP() << "no FDSize in /proc/self/status";
  std::size_t want = before * 4;
  if (h.openlimit() < want) GTEST_SKIP() << "the open-file limit is below " << want;
  int lowest = dup(0);
  ASSERT_GE(lowest, 0);
  close(lowest);
  h.reservefiles(want);
  EXPECT_GE(fdtablesize(), want);
  int next = dup(0);
  EXPECT_EQ(next, lowest) << "nothing was left open";
  close(next);
  std::size_t grown = fdtablesize();
  h.reservefiles(h.openlimit() == SIZE_MAX ? SIZE_MAX : h.openlimit() + 1);
  EXPECT_EQ(fdtablesize(), grown);
}

// Run in a directory of its own: only regular files are listed, and the
// wildcard expansion works on them.
class PosixHostDirectory : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(previous_); }
  testsupport::TempDir dir_;
  std::filesystem::path previous_;
};

TEST_F(PosixHostDirectory, ListsOnlyRegularFiles) {
  dir_.write("b.txt", "");
  dir_.write("A.TXT", "");
  dir_.write("c", "");
  std::filesystem::create_directory(dir_ / "d.txt");
  std::filesystem::create_symlink("b.txt", dir_ / "e.txt");  // a link to a regular file
  Argv a({});
  toollib::PosixHost h(a.argc(), a.argv());
  std::vector<std::string> names = h.listfiles();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "b.txt", "c", "e.txt"}));
}

TEST_F(PosixHostDirectory, ExpandsAPatternOnTheCurrentDirectory) {
  dir_.write("b.txt", "");
  dir_.write("A.TXT", "");
  dir_.write("c.dat", "");
  dir_.write("toolongname.txt", "");
  std::filesystem::create_directory(dir_ / "d.txt");
  Argv a({"first", "*.txt", "last"});
  toollib::PosixHost h(a.argc(), a.argv());
  toollib::usehost(h);
  toollib::initio();
  EXPECT_EQ(libtest::arguments(), (std::vector<std::string>{"first", "A.TXT", "b.txt", "last"}));
}

// The private directory: made fresh in TMPDIR, the place of relative names
// from then on (absolute ones stay as they are), and gone with everything in
// it when the host is.
TEST(PosixHostPrivateDir, HoldsRelativeNamesAndGoesWithTheHost) {
  testsupport::TempDir tmp;
  testsupport::TempDir cwd;
  std::string saved = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "";
  setenv("TMPDIR", tmp.path().c_str(), 1);
  {
    Argv a({});
    toollib::PosixHost h(a.argc(), a.argv());
    h.useprivatedir();
    h.openwrite("stemp1")->write(reinterpret_cast<const unsigned char*>("run\n"), 4);
    h.openwrite("stemp2");
    h.openwrite((cwd / "outside").string());
    h.deletefile("stemp2");
    std::vector<std::filesystem::path> made;
    for (const auto& e : std::filesystem::directory_iterator(tmp.path())) made.push_back(e.path());
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].filename().string().rfind("bracetools-", 0), 0u);
    EXPECT_EQ(tmp.read(made[0].filename() / "stemp1"), "run\n");
    EXPECT_FALSE(std::filesystem::exists(made[0] / "stemp2"));
    EXPECT_TRUE(std::filesystem::exists(cwd / "outside"));
    EXPECT_THROW(h.deletefile("stemp2"), toollib::HostError);
  }
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
  if (saved.empty())
    unsetenv("TMPDIR");
  else
    setenv("TMPDIR", saved.c_str(), 1);
}

TEST(PosixHostPrivateDir, AMissingTmpdirIsAHostErrorNamingIt) {
  testsupport::TempDir tmp;
  std::string missing = (tmp / "missing").string();
  std::string saved = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "";
  setenv("TMPDIR", missing.c_str(), 1);
  Argv a({});
  toollib::PosixHost h(a.argc(), a.argv());
  try {
    h.useprivatedir();
    ADD_FAILURE() << "no failure";
  } catch (const toollib::HostError& e) {
    EXPECT_EQ(std::string(e.what()), missing + ": No such file or directory");
  }
  if (saved.empty())
    unsetenv("TMPDIR");
  else
    setenv("TMPDIR", saved.c_str(), 1);
}

void fails() { toollib::error("boom"); }

// The one death test: the real program end after error.
TEST(PosixHostDeathTest, ErrorEndsTheProcessWithStatus1) {
  EXPECT_EXIT(
      {
        Argv a({});
        std::exit(toollib::run_filter(a.argc(), a.argv(), fails));
      },
      testing::ExitedWithCode(1), "^boom\n$");
}

}  // namespace

namespace {

// A stretch is read at any offset, from several threads at once, without
// moving the file's offset; seek moves it, and read() goes on from there.
// The extent says where the offset stands and what size the system gives,
// which for a pseudo file's attribute is more than it holds.
TEST(PosixHost, ReadsStretchesAtOffsetsAndSeeks) {
  testsupport::TempDir dir;
  std::string contents;
  for (int k = 0; contents.size() < 50000; ++k) contents += std::to_string(k) + "\n";
  dir.write("in", contents);
  Argv a({});
  toollib::PosixHost h(a.argc(), a.argv());
  std::unique_ptr<toollib::HostFile> file = h.openread((dir / "in").string());
  unsigned char buf[5];
  ASSERT_EQ(file->read(buf, 5), 5u);
  toollib::RegularFile* regular = file->regular();
  ASSERT_NE(regular, nullptr);
  EXPECT_EQ(regular->extent().offset, 5u);
  EXPECT_EQ(regular->extent().size, contents.size());

  const std::size_t starts[] = {0, 1, 4095, 4096, 20001, contents.size() - 1, contents.size()};
  std::vector<std::string> seen(std::size(starts));
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < std::size(starts); ++k)
    threads.emplace_back([&, k] {
      std::string got(9000, '\0');
      got.resize(regular->readat(starts[k], reinterpret_cast<unsigned char*>(got.data()), 9000));
      seen[k] = got;
    });
  for (std::thread& t : threads) t.join();
  for (std::size_t k = 0; k < std::size(starts); ++k)
    EXPECT_EQ(seen[k], contents.substr(starts[k], 9000)) << "from " << starts[k];
  ASSERT_EQ(file->read(buf, 5), 5u) << "readat left the offset alone";
  EXPECT_EQ(std::string(buf, buf + 5), contents.substr(5, 5));

  regular->seek(contents.size() - 2);
  EXPECT_EQ(regular->extent().offset, contents.size() - 2);
  ASSERT_EQ(file->read(buf, 5), 2u);
  EXPECT_EQ(std::string(buf, buf + 2), contents.substr(contents.size() - 2));
  file->close();

  const std::filesystem::path attribute = "/sys/devices/system/cpu/online";
  if (std::filesystem::exists(attribute)) {
    auto sys = h.openread(attribute.string());
    unsigned char last = 0;
    ASSERT_NE(sys->regular(), nullptr);
    toollib::FileExtent claimed = sys->regular()->extent();
    EXPECT_GT(claimed.size, 0u);
    EXPECT_EQ(sys->regular()->readat(claimed.size - 1, &last, 1), 0u) << "it holds fewer";
  }
}

}  // namespace
