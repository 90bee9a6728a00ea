// The named-file routines on the fake host: descriptors 4..10 taken lowest
// first, FD_FAILED when the file cannot be had or all seven are in use,
// create with MODE_READ, close of descriptors outside 4..10, the two "must"
// messages, remove, and fcopy of whatever a file holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "library/files.h"
#include "library/streams.h"

namespace {

using toollib::FD_FAILED;
using toollib::MODE_READ;
using toollib::MODE_WRITE;
using toollib::String;

// Tests leave descriptors open behind them, and the next test still expects 4 first, so each test
// relies on this call for a fresh set. The host is installed before initio runs, and the tests
// fill in its files, input and refusals before calling here.
void start(testsupport::FakeHost& h) {
  toollib::usehost(h);
  toollib::initio();
}

// What a descriptor reads, as bytes, up to its end.
std::string contents(int fd) {
  // Reads to the end, so a second call on the same descriptor gives an empty string.
  std::string s;
  // EOF_MARK has to be dropped before the mask is applied: cut down to 8 bits it would look like
  // an ordinary byte of the file.
  for (toollib::Char c : libtest::drain(fd))
    if (c != toollib::EOF_MARK) s.push_back(static_cast<char>(c & 0xFF));
  return s;
}

// The loop variable is unsigned so that bytes above 127 do not turn negative on their way to
// bytechar. Nothing here flushes; a test that looks at the host's copy of a named file closes the
// descriptor first.
void put(const std::string& text, int fd) {
  for (unsigned char b : text) toollib::putcf(toollib::bytechar(b), fd);
}

TEST(Open, TakesTheLowestFreeDescriptorFromFour) {
  testsupport::FakeHost h;
  h.files = {{"a", "1\n"}, {"b", "2\n"}, {"c", "3\n"}};
  start(h);
  EXPECT_EQ(toollib::open(String("a"), MODE_READ), 4);
  EXPECT_EQ(toollib::open(String("b"), MODE_READ), 5);
  toollib::close(4);
  // With 4 freed and 5 still open, the lowest free number is 4 again, not 6.
  EXPECT_EQ(toollib::open(String("c"), MODE_READ), 4);
  // The reused descriptor must read c and nothing of a, and its neighbour 5 must be undisturbed by
  // the close and the reopening.
  EXPECT_EQ(contents(4), "3\n");
  EXPECT_EQ(contents(5), "2\n");
}

TEST(Open, TheEighthNamedFileFails) {
  testsupport::FakeHost h;
  h.files = {{"f", "x\n"}};
  start(h);
  // One file may be open several times at once, each open taking its own descriptor: 4 to 10 makes
  // seven.
  for (int fd = 4; fd <= 10; ++fd) EXPECT_EQ(toollib::open(String("f"), MODE_READ), fd);
  EXPECT_EQ(toollib::open(String("f"), MODE_READ), FD_FAILED);
  EXPECT_EQ(toollib::create(String("g"), MODE_WRITE), FD_FAILED);
  // The failure comes from the full table, before any file is made. contains is used because
  // indexing the map would itself add "g".
  EXPECT_FALSE(h.files.contains("g")) << "the host is not asked";
}

TEST(Open, AMissingFileForReadingFailsAndTheDescriptorStaysFree) {
  testsupport::FakeHost h;
  h.files = {{"there", "t\n"}};
  start(h);
  EXPECT_EQ(toollib::open(String("missing"), MODE_READ), FD_FAILED);
  // Getting 4 here shows that the failed open before it did not use up a descriptor.
  EXPECT_EQ(toollib::open(String("there"), MODE_READ), 4);
}

TEST(Open, ForWritingEmptiesAnExistingFile) {
  testsupport::FakeHost h;
  h.files = {{"old", "old contents\n"}};
  start(h);
  int fd = toollib::open(String("old"), MODE_WRITE);
  ASSERT_EQ(fd, 4);
  put("new\n", fd);
  toollib::close(fd);
  // The new text is shorter than the old, so a file that was overwritten without being emptied
  // would show: it would hold "new\ncontents\n".
  EXPECT_EQ(h.files["old"], "new\n");
}

TEST(Open, AFileTheHostRefusesFails) {
  testsupport::FakeHost h;
  h.files = {{"locked", "l\n"}};
  // The file exists, so these failures come from the host's refusal and not from a missing name.
  h.refused = {"locked"};
  start(h);
  EXPECT_EQ(toollib::open(String("locked"), MODE_READ), FD_FAILED);
  EXPECT_EQ(toollib::open(String("locked"), MODE_WRITE), FD_FAILED);
  EXPECT_EQ(toollib::create(String("locked"), MODE_WRITE), FD_FAILED);
  // A refused open for writing or create must fail before it empties anything, so the old text
  // survives.
  EXPECT_EQ(h.files["locked"], "l\n");
}

// Trailing blanks are not part of a name, and a name is not cut at 16.
TEST(Open, NamesLoseTrailingBlanksOnly) {
  testsupport::FakeHost h;
  // This name has 41 characters. Cut at 16 it would be "a-name-longer-th", which the host does not
  // have, and the open would fail.
  const std::string longname = "a-name-longer-than-sixteen-characters.txt";
  h.files = {{"ab", "plain\n"}, {longname, "long\n"}, {" lead", "lead\n"}};
  start(h);
  // The three blanks are dropped to find "ab", while the blank that starts " lead" belongs to the
  // name and must be kept.
  EXPECT_EQ(contents(toollib::open(String("ab   "), MODE_READ)), "plain\n");
  EXPECT_EQ(contents(toollib::open(String(longname), MODE_READ)), "long\n");
  EXPECT_EQ(contents(toollib::open(String(" lead"), MODE_READ)), "lead\n");
}

TEST(Create, WithModeReadLeavesAnEmptyFileOpenForReading) {
  testsupport::FakeHost h;
  h.files = {{"f", "was here\n"}};
  start(h);
  int fd = toollib::create(String("f"), MODE_READ);
  ASSERT_EQ(fd, 4);
  toollib::Char c = 0;
  // An empty file has no last line to finish, so the first read gives EOF_MARK with no LINE_END
  // before it.
  EXPECT_EQ(toollib::getcf(c, fd), toollib::EOF_MARK);
  EXPECT_EQ(h.files["f"], "");
}

TEST(Create, MakesANewFileForWriting) {
  testsupport::FakeHost h;
  start(h);
  // The host starts with no files at all, so create has to make the entry itself, where open for
  // reading would fail.
  int fd = toollib::create(String("new"), MODE_WRITE);
  ASSERT_EQ(fd, 4);
  put("line\n", fd);
  toollib::close(fd);
  EXPECT_EQ(h.files["new"], "line\n");
}

// Characters after the last LINE_END reach the file at close, without a line end.
TEST(Close, WritesPendingCharactersWithoutALineEnd) {
  testsupport::FakeHost h;
  start(h);
  int fd = toollib::create(String("f"), MODE_WRITE);
  put("one\ntail", fd);
  // Even the finished line "one\n" is held back, so output to a named file is not sent line by
  // line.
  EXPECT_EQ(h.files["f"], "") << "nothing before close";
  toollib::close(fd);
  EXPECT_EQ(h.files["f"], "one\ntail");
}

// The close is checked, at close and at the frame's end for a file left
// open: a failure is a write failure, one line naming the file, status 1.
TEST(Close, AFailedCloseIsAWriteFailure) {
  // The bodies are plain function pointers, so their lambdas can capture nothing. The second body
  // never keeps its descriptor, which leaves the end of run_filter as the only place where the
  // file can be closed.
  struct Case {
    const char* name;
    void (*body)();
  };
  const Case cases[] = {
      {"closed by the tool",
       [] {
         int fd = toollib::create(String("f"), MODE_WRITE);
         put("data", fd);
         toollib::close(fd);
         // If close returned after the failure, this character would turn up in h.out, which is
         // checked to be empty below.
         toollib::putc('x');  // not reached
       }},
      {"left open to the end",
       [] { put("data", toollib::create(String("f"), MODE_WRITE)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::FakeHost h;
    // Only the close fails. The data itself still arrives, as the check of h.files shows, so the
    // error can be learned from the result of the close alone.
    h.badclose.insert("f");
    EXPECT_EQ(toollib::run_filter(h, c.body), 1);
    EXPECT_EQ(h.err, "tool: f: Input/output error\n");
    EXPECT_EQ(h.files["f"], "data");
    EXPECT_EQ(h.out, "");
  }
}

TEST(Close, OfADescriptorOutsideFourToTenDoesNothing) {
  testsupport::FakeHost h;
  h.input = "in\n";
  start(h);
  // This character is still pending during the closes below. Finding "o\n" at the end shows that
  // they neither lost it nor shut standard output.
  toollib::putc('o');
  // The list takes in the numbers on both edges of the range, 3 and 11, as well as zero and a
  // negative one.
  for (int fd : {-1, 0, 1, 2, 3, 11}) toollib::close(fd);
  toollib::putc(toollib::LINE_END);
  toollib::putcf('e', toollib::FD_STDERR);
  toollib::putcf(toollib::LINE_END, toollib::FD_STDERR);
  toollib::flush(0);
  EXPECT_EQ(contents(toollib::FD_STDIN), "in\n");
  EXPECT_EQ(h.out, "o\n");
  EXPECT_EQ(h.err, "e\n");
}

// mustopen and mustcreate share one signature, so a single table can run both through the same
// steps.
struct MustCase {
  std::string_view name;
  int (*routine)(const String&, int);
  std::string_view want;
};

TEST(Must, AFailureIsTheNameAndTheMessageAndTheEnd) {
  const MustCase cases[] = {
      {"mustopen", toollib::mustopen, "stemp9: cannot open file\n"},
      {"mustcreate", toollib::mustcreate, "stemp9: cannot create file\n"},
  };
  for (const MustCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::FakeHost h;
    h.files = {{"f", ""}};
    start(h);
    // Filling all seven descriptors makes both routines fail. With one free, mustcreate would
    // simply make "stemp9" and return.
    for (int fd = 4; fd <= 10; ++fd) ASSERT_EQ(toollib::open(String("f"), MODE_READ), fd);
    try {
      c.routine(String("stemp9"), MODE_READ);
      // Reached only if the routine came back to its caller; a failure has to leave by throwing
      // ExitProgram.
      ADD_FAILURE() << "returned";
    } catch (const toollib::ExitProgram& e) {
      EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(h.err, c.want);
  }
}

TEST(Must, ASuccessIsTheDescriptor) {
  testsupport::FakeHost h;
  h.files = {{"in", "x\n"}};
  start(h);
  EXPECT_EQ(toollib::mustopen(String("in"), MODE_READ), 4);
  // The file opened just before still holds 4, so the next success is 5.
  EXPECT_EQ(toollib::mustcreate(String("out"), MODE_WRITE), 5);
  EXPECT_EQ(h.err, "");
}

TEST(Must, AMissingFileCannotBeOpened) {
  testsupport::FakeHost h;
  start(h);
  // Descriptors are free here, so the missing file is the cause, yet the message is the same as
  // with a full table.
  EXPECT_THROW(toollib::mustopen(String("stemp4"), MODE_READ), toollib::ExitProgram);
  EXPECT_EQ(h.err, "stemp4: cannot open file\n");
}

TEST(Remove, DeletesTheFileAndAMissingOneIsAHostFailure) {
  testsupport::FakeHost h;
  h.files = {{"gone", "g\n"}, {"kept", "k\n"}};
  start(h);
  toollib::remove(String("gone  "));
  // Comparing the whole map shows both that "gone" went, trailing blanks and all, and that "kept"
  // was not touched.
  EXPECT_EQ(h.files, (std::map<std::string, std::string>{{"kept", "k\n"}}));
  // A missing file leaves as HostError, unlike the "must" routines, which throw ExitProgram.
  EXPECT_THROW(toollib::remove(String("gone")), toollib::HostError);
}

// Named files follow the host into its private directory.
TEST(Remove, NamesAreThoseOfThePrivateDirectoryOnceInUse) {
  testsupport::FakeHost h;
  h.files = {{"stemp1", "user's own\n"}};
  start(h);
  // The switch comes after start, so names are resolved when a file is used and not fixed at
  // initialisation.
  h.useprivatedir();
  int fd = toollib::create(String("stemp1"), MODE_WRITE);
  put("run\n", fd);
  toollib::close(fd);
  EXPECT_EQ(h.files["private/stemp1"], "run\n");
  toollib::remove(String("stemp1"));
  // Only the private copy is removed. The user's file of the same name outside the directory keeps
  // its text throughout.
  EXPECT_EQ(h.files, (std::map<std::string, std::string>{{"stemp1", "user's own\n"}}));
}

struct CopyCase {
  std::string_view name;
  std::string source;
  std::string want;
};

TEST(Fcopy, CopiesTheLinesOfTheSource) {
  std::string all;
  // Byte 10 is among these, so the string is two lines. The second ends in byte 255 with no line
  // end, which is why the copy is one byte longer than the source.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const CopyCase cases[] = {
      {"empty file writes nothing", "", ""},
      {"lines as they are", "a\nbc\n\n", "a\nbc\n\n"},
      {"an unterminated last line gets its line end", "a\nlast", "a\nlast\n"},
      {"bytes 0 and 255 are data", all, all + "\n"},
      {"a long file", std::string(3 << 20, 'x') + "\n", std::string(3 << 20, 'x') + "\n"},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::FakeHost h;
    h.files = {{"src", c.source}};
    // Small blocks make the long line, 3 * 1,048,576 = 3,145,728 characters, cross thousands of
    // block ends.
    h.readsize = 1000;
    start(h);
    int in = toollib::open(String("src"), MODE_READ);
    int out = toollib::create(String("dst"), MODE_WRITE);
    toollib::fcopy(in, out);
    // Without the close the last characters would still be pending and missing from h.files.
    toollib::close(out);
    EXPECT_EQ(h.files["dst"], c.want);
    // The source stays at its end after the first copy, so a second copy must write nothing, not
    // even another line end.
    toollib::fcopy(in, toollib::FD_STDOUT);
    toollib::flush(0);
    EXPECT_EQ(h.out, "") << "nothing is left after the end";
  }
}

}  // namespace
