// Black-box tests of the output: the existence test, "/r", links, devices,
// permissions, the same-file refusal and write errors.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/unsqueeze/blackbox.h"

namespace detamp_test {
namespace {

using detamp::HeaderKind;
using testsupport::TempDir;
// The fixtures' links and modes are made with the calls that throw when
// they fail, so that a fixture that could not be made fails its test.
namespace fs = std::filesystem;

// Expected on standard error, after the banner, when in.sq is the only file named. Tests that pass
// an output name build their own text, as that name then stands in the report, for some with an
// "Original" part behind it.
const std::string REPORT = "Input - in.sq , Output - NOTES.TXT \n\n";

// The umask belongs to the whole process and is inherited by the detamp that a test starts. The
// destructor puts the old one back, so later tests in this process don't run under a changed mask.
class ScopedUmask {
 public:
  // umask() sets the new mask and returns the one before it, so this single call also saves what
  // the destructor needs.
  explicit ScopedUmask(mode_t mask) : old_(umask(mask)) {}
  ~ScopedUmask() { umask(old_); }

 private:
  mode_t old_;
};

// The stored name becomes the output's name when the arguments give none, which is why the tests
// look for NOTES.TXT and why REPORT fits.
std::string plain_file(const std::string& text) {
  return squeezer::squeeze(text, named("NOTES.TXT", HeaderKind::plain));
}

// The name itself counts as existing, whatever stands behind it: even a link that leads nowhere
// makes detamp refuse without /r.
TEST(DetampExisting, WithoutReplaceNothingExistingIsTouched) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, since the lambdas below capture nothing.
    void (*make)(const TempDir&);
  };
  const Case cases[] = {
      {"a regular file", [](const TempDir& d) { d.write("NOTES.TXT", "mine"); }},
      {"a read-only file",
       [](const TempDir& d) {
         d.write("NOTES.TXT", "mine");
         // The mode comes after the write, because an ordinary user could no longer open the file
         // for writing.
         fs::permissions(d / "NOTES.TXT", fs::perms(0444));
       }},
      {"a link to a file",
       [](const TempDir& d) {
         d.write("target", "mine");
         // A relative target is looked up from the directory that holds the link, so this one
         // leads to the "target" just written.
         fs::create_symlink("target", d / "NOTES.TXT");
       }},
      {"a dangling link", [](const TempDir& d) { fs::create_symlink("nowhere", d / "NOTES.TXT"); }},
      {"a device", [](const TempDir& d) { fs::create_symlink("/dev/null", d / "NOTES.TXT"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("in.sq", plain_file("restored"));
    c.make(dir);
    // Taken after the fixture is made and compared after the run. A temporary file left behind
    // would show as a new entry, and so would a "nowhere" created by writing through the dangling
    // link.
    auto before = entries(dir.path());
    // Stays empty when NOTES.TXT is not a link, and the check after the run relies on that.
    // is_symlink looks at the link itself, so the dangling one is found too.
    std::string link_before = std::filesystem::is_symlink(dir / "NOTES.TXT")
                                  ? std::filesystem::read_symlink(dir / "NOTES.TXT").string()
                                  : "";
    auto r = detamp(dir, {"in.sq"});
    EXPECT_EQ(r.err, BANNER + REPORT +
                         "detamp: file NOTES.TXT already exists.  Use the /r option to replace\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(entries(dir.path()), before);
    if (!link_before.empty()) {
      EXPECT_EQ(std::filesystem::read_symlink(dir / "NOTES.TXT").string(), link_before);
    }
    // Only the "link to a file" case has a target; its contents would change if detamp wrote
    // through the link.
    if (std::filesystem::exists(dir / "target")) {
      EXPECT_EQ(dir.read("target"), "mine");
    }
  }
}

// The replaced file's mode must not carry over. With umask 027 a new file gets 0666 & ~027 = 0640,
// which is none of the old modes tried here, so a mode that was kept would show.
TEST(DetampExisting, ReplaceWritesANewFileWithTheModeOfANewFile) {
  ScopedUmask mask(027);
  for (const char* option : {"/r", "/R", "/replace"}) {
    for (mode_t old_mode : {0600, 0755, 0444}) {
      SCOPED_TRACE(testing::Message() << option << " over mode " << std::oct << old_mode);
      TempDir dir;
      dir.write("in.sq", plain_file("restored"));
      // Longer than the 8 bytes of "restored", so that writing over the old file without
      // shortening it would leave a tail and fail the comparison.
      dir.write("NOTES.TXT", "old contents, longer than the new");
      fs::permissions(dir / "NOTES.TXT", fs::perms(old_mode));
      auto r = detamp(dir, {"in.sq", option});
      EXPECT_EQ(r.err, BANNER + REPORT);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(dir.read("NOTES.TXT"), "restored");
      // The mask 07777 drops the file type from st_mode but keeps the set-id and sticky bits, so
      // one of those set by mistake fails as well.
      EXPECT_EQ(stat_of(dir / "NOTES.TXT").st_mode & 07777, 0640u);
      EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"NOTES.TXT", "in.sq"}));
    }
  }
}

// Two masks, since one could agree by chance: 077 gives 0600, which a private temporary file could
// have anyway, while 022 asks for 0644.
TEST(DetampExisting, ANewFileGetsTheModeOfANewFile) {
  for (mode_t m : {mode_t{022}, mode_t{077}}) {
    ScopedUmask mask(m);
    TempDir dir;
    dir.write("in.sq", plain_file("restored"));
    // Without a successful run there may be no NOTES.TXT to stat, so the test stops here.
    ASSERT_EQ(detamp(dir, {"in.sq"}).status, 0);
    EXPECT_EQ(stat_of(dir / "NOTES.TXT").st_mode & 07777, 0666u & ~m);
  }
}

TEST(DetampExisting, ReplaceSwapsALinkToAFileForTheRestoredFile) {
  TempDir dir;
  dir.write("in.sq", plain_file("restored"));
  dir.write("target", "mine");
  fs::create_symlink("target", dir / "NOTES.TXT");
  auto r = detamp(dir, {"in.sq", "/r"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Reading NOTES.TXT follows links and would give "restored" even if detamp had written through
  // the link. This check and the one on "target" tell the two apart.
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "NOTES.TXT"));
  EXPECT_EQ(dir.read("NOTES.TXT"), "restored");
  EXPECT_EQ(dir.read("target"), "mine");
}

// Unlike a link to a regular file, a link to a device must survive /r: the bytes go to the device
// and no new file takes the link's place.
TEST(DetampExisting, ReplaceWritesADeviceInPlaceEvenThroughALink) {
  TempDir dir;
  dir.write("in.sq", plain_file(text_sample()));
  fs::create_symlink("/dev/null", dir / "NOTES.TXT");
  auto r = detamp(dir, {"in.sq", "/r"});
  EXPECT_EQ(r.err, BANNER + REPORT);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "NOTES.TXT"));
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"NOTES.TXT", "in.sq"}));
}

// Writes to /dev/full fail as on a full disk, so the error comes from the write and not from
// opening the output.
TEST(DetampExisting, WriteErrorsEndWithStatus1) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  struct Case {
    const char* name;
    std::size_t size;
    std::string message;
  };
  // The two messages differ by the space before "detamp". 100 bytes are first written out at the
  // end, as a partial block; 300000 fill a block while decoding still goes on.
  const Case cases[] = {
      {"the last, partial block", 100, "\ndetamp: write error\n"},
      {"a full block", 300000, "\n detamp: write error\n"},
  };
  for (const Case& c : cases) {
    // The device named directly and through a link.
    for (const char* output : {"/dev/full", "full"}) {
      SCOPED_TRACE(testing::Message() << c.name << " to " << output);
      TempDir dir;
      dir.write("in.sq", plain_file(std::string(c.size, 'z')));
      fs::create_symlink("/dev/full", dir / "full");
      // The device already exists, so /r is needed to get as far as writing.
      auto r = detamp(dir, {"in.sq", output, "/r"});
      EXPECT_EQ(r.err, BANNER + "Input - in.sq , Output - " + output +
                           " , Original - NOTES.TXT \n\n" + c.message);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"full", "in.sq"}));
    }
  }
}

TEST(DetampExisting, AnOutputThatCannotBeCreatedIsReported) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string output;
  };
  // The third member is the name the message must show. After a trailing slash or backslash the
  // stored name is added, while "sub" stays as given: a directory is not taken as the place for
  // NOTES.TXT, and it gives this message with or without /r.
  const Case cases[] = {
      {"a missing directory", {"in.sq", "nodir/"}, "nodir/NOTES.TXT"},
      {"a drive that this host does not have", {"in.sq", "b:\\dir\\"}, "b:\\dir\\NOTES.TXT"},
      {"a directory without /r", {"in.sq", "sub"}, "sub"},
      {"a directory with /r", {"in.sq", "sub", "/r"}, "sub"},
      {"below a file", {"in.sq", "in.sq/x"}, "in.sq/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("in.sq", plain_file("restored"));
    // Made for every case, so one pair of checks at the end finds stray files both beside the
    // input and inside "sub".
    std::filesystem::create_directory(dir / "sub");
    auto r = detamp(dir, c.args);
    EXPECT_TRUE(r.err.ends_with("detamp: can`t create " + c.output + "\n")) << r.err;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"in.sq", "sub"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "sub"));
  }
}

// Sameness goes by the file and not by its name, so both kinds of link are caught. It also comes
// before the existence test: without /r the message is still "are the same file", not "already
// exists".
TEST(DetampSameFile, AnOutputThatIsTheInputIsRefusedBeforeWriting) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    void (*make)(const TempDir&);
  };
  auto nothing = [](const TempDir&) {};
  const Case cases[] = {
      {"the same name", {"in.sq", "in.sq", "/r"}, nothing},
      {"the same name without /r", {"in.sq", "in.sq"}, nothing},
      {"a hard link", {"in.sq", "hard.sq", "/r"},
       [](const TempDir& d) { fs::create_hard_link(d / "in.sq", d / "hard.sq"); }},
      {"a symbolic link", {"in.sq", "soft.sq", "/r"},
       [](const TempDir& d) { fs::create_symlink("in.sq", d / "soft.sq"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("in.sq", plain_file("restored"));
    c.make(dir);
    // Still the squeezed bytes; opening the input for output could empty it even if nothing were
    // written.
    std::string before = dir.read("in.sq");
    auto before_entries = entries(dir.path());
    auto r = detamp(dir, c.args);
    // args[1] is the output as the test typed it, and both the report and the refusal repeat it
    // unchanged.
    EXPECT_EQ(r.err, BANNER + "Input - in.sq , Output - " + c.args[1] +
                         " , Original - NOTES.TXT \n\ndetamp: in.sq and " + c.args[1] +
                         " are the same file\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.read("in.sq"), before);
    EXPECT_EQ(entries(dir.path()), before_entries);
  }
}

// Started without one of the standard descriptors, detamp must not let the
// input or the output take its number: its messages would go into the
// restored file, and the console would be taken for the input.
TEST(DetampStandardStreams, ClosedOnesNeitherReceiveTheInputNorTheOutput) {
  struct Case {
    const char* name;
    bool close_stdin, close_stdout, close_stderr;
    bool checksum_agrees;
  };
  // A new descriptor gets the lowest free number. With 0 and 2 closed, two files opened in turn
  // would become 0 and 2, and a message sent to 2 would land in the second. The mismatch cases
  // make sure that there is such a message.
  const Case cases[] = {
      {"no standard input or error, checksum mismatch", true, false, true, false},
      {"no standard error, checksum mismatch", false, false, true, false},
      {"none of the three", true, true, true, true},
      {"no standard input", true, false, false, true},
  };
  const std::string text = "restored text\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    squeezer::Options o = named("NOTES.TXT", HeaderKind::plain);
    // Flipping the lowest bit always gives a different sum that still fits 16 bits.
    o.checksum = static_cast<std::uint16_t>(squeezer::sum16(text) ^ (c.checksum_agrees ? 0 : 1));
    dir.write("in.sq", squeezer::squeeze(text, o));
    testsupport::RunOptions run;
    run.cwd = dir.path();
    run.close_stdin = c.close_stdin;
    run.close_stdout = c.close_stdout;
    run.close_stderr = c.close_stderr;
    auto r = testsupport::run(testsupport::program("detamp"), {"in.sq"}, run);
    EXPECT_EQ(r.status, c.checksum_agrees ? 0 : 1);
    // Holds for a mismatch too: the status is then 1, but the restored file is kept.
    EXPECT_EQ(dir.read("NOTES.TXT"), text);
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"NOTES.TXT", "in.sq"}));
    // The one case with standard error open has a matching checksum, so nothing follows the
    // report.
    if (!c.close_stderr) {
      EXPECT_EQ(r.err, BANNER + REPORT);
    }
  }
}

// The console without standard output is neither the input nor a place
// where the restored bytes may silently vanish: writing them is a write
// error, also when no error stream is there to say so.
TEST(DetampStandardStreams, TheConsoleWithoutStandardOutputIsAWriteError) {
  // The argument is "con:", but the report shows it in capitals and without an "Original" part.
  const std::string report = BANNER + "Input - in.sq , Output - CON: \n\n";
  for (bool close_stdin : {false, true}) {
    SCOPED_TRACE(close_stdin ? "no standard input either" : "standard input open");
    TempDir dir;
    dir.write("in.sq", plain_file(text_sample()));
    testsupport::RunOptions run;
    run.cwd = dir.path();
    run.close_stdin = close_stdin;
    run.close_stdout = true;
    auto r = testsupport::run(testsupport::program("detamp"), {"in.sq", "con:"}, run);
    EXPECT_EQ(r.err, report + "\ndetamp: write error\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"in.sq"});

    // The other settings stay in force; with no error stream left, the status alone can tell of
    // the failure.
    run.close_stderr = true;
    EXPECT_EQ(testsupport::run(testsupport::program("detamp"), {"in.sq", "con:"}, run).status, 1);
  }
}

}  // namespace
}  // namespace detamp_test
