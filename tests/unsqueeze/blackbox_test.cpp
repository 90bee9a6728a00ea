// Black-box tests of detamp's command line, usage screen, report, naming,
// dates and refusals of bad files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>

#include "tests/unsqueeze/blackbox.h"

namespace detamp_test {
namespace {

using detamp::HeaderKind;
using testsupport::TempDir;

// Compared byte for byte by both usage tests: alone when standard output is a pipe, after the
// clearing sequence when it is a terminal. The trailing blanks of the first line therefore count.
const std::string USAGE =
    "DETAMP command syntax:        Unsqueeze Version 2.0                          \n\n"
    "A>DETAMP [d:][path]filename[.ext] [d:][path][filename][.ext] [/d] [/r]\n"
    "            input file              output file\n\n"
    "Unsqueeze a file which was squeezed using TAMP\n\n"
    " \u2219 If no device or path is specified for the output file, then the current\n"
    "   device and directory is used.\n\n"
    " \u2219 If no output filename is specified, then the filename and extension from\n"
    "   the file before it was squeezed (by TAMP) is used.\n\n"
    " \u2219 If an output path is specified, but no output filename is specified,\n"
    "   then the path must be terminated with a \\ to differentiate the last part\n"
    "   of the path from a possible filename.\n\n"
    " \u2219 The /d option specifies that DETAMP should use the current system date and\n"
    "   time for the output file rather than the one saved in the squeezed file.\n\n"
    " \u2219 The /r option specifies that DETAMP should replace any existing file with\n"
    "   the same name as the output file.  If /r is not specified, DETAMP will not\n"
    "   destroy an existing file.\n";

TEST(DetampUsage, ShowsTheScreenOnStandardOutputWithStatus1) {
  // No word at all, or a first word starting with "?", asks for the screen. The last case adds an
  // in.sq that was never written to the directory, and still no message about it may appear.
  const std::vector<std::string> cases[] = {{}, {"?"}, {"?x"}, {"?", "in.sq", "/r"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    TempDir dir;
    auto r = detamp(dir, args);
    EXPECT_EQ(r.out, USAGE);  // no screen control into a pipe
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
  }
}

// Runs detamp without words, its standard output a terminal that passes the
// bytes on unchanged, and returns what the terminal received; nothing when
// this machine has no pseudo-terminals.
std::optional<std::string> usage_on_a_terminal() {
  // O_NOCTTY keeps the terminal from becoming the test's controlling terminal. O_CLOEXEC closes
  // the inherited descriptors in the started program, which is left with only the copy made by
  // dup2.
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return std::nullopt;
  // The terminal end can be opened only after grantpt and unlockpt have succeeded; if either
  // fails, -1 takes the same way out as a failed open.
  int slave = grantpt(master) == 0 && unlockpt(master) == 0
                  ? open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC)
                  : -1;
  if (slave < 0) {
    close(master);
    return std::nullopt;
  }
  termios raw{};
  tcgetattr(slave, &raw);
  // In its normal mode the terminal would send "\n" on as "\r\n", and the comparison with USAGE
  // would fail. Raw mode is set before the fork so that it already holds for the program's first
  // byte.
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  // Built before the fork, so that the child has only dup2, execl and _exit left to call.
  std::string prog = testsupport::program("detamp").string();
  pid_t pid = fork();
  if (pid == 0) {
    // The copy does not inherit the close-on-exec flag, so descriptor 1 stays open across execl.
    dup2(slave, 1);
    execl(prog.c_str(), prog.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit leaves the parent's buffered output and exit handlers,
    // copied by fork, alone; the parent sees 127 as a status other than 1.
    _exit(127);
  }
  // While the parent also held this end open, the read below would never report the end and the
  // loop would hang.
  close(slave);
  std::string got;
  char buf[4096];
  for (;;) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO once the program has closed the terminal
    got.append(buf, static_cast<std::size_t>(n));
  }
  close(master);
  int status = 0;
  // Waiting comes after reading to the end: a program blocked on a full terminal buffer would
  // never exit if the test waited first.
  waitpid(pid, &status, 0);
  // A wrong status is added to the text, so the caller's single comparison checks output and
  // status together.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 1) got += "[status not 1]";
  return got;
}

TEST(DetampUsage, ClearsATerminalFirst) {
  std::optional<std::string> got = usage_on_a_terminal();
  if (!got) GTEST_SKIP() << "no pseudo-terminal";
  // The sequence moves the cursor to the top left and then erases the screen; nothing else may
  // differ from the output into a pipe.
  EXPECT_EQ(*got, "\x1b[H\x1b[2J" + USAGE);
}

TEST(DetampCommandLine, RefusesBadWordsAndInputsBeforeCreatingAnything) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  };
  // In the first case /r between the two bad words is valid and gets no message, while the others
  // are reported in the order typed. In the second, out.txt is refused only because an option took
  // the place of word 2.
  const Case cases[] = {
      {"every invalid word gets its message", {"in.sq", "/x", "/r", "extra"},
       "detamp: invalid parameter \"/x\"\ndetamp: invalid parameter \"extra\"\n"},
      {"the output argument must be word 2", {"in.sq", "/r", "out.txt"},
       "detamp: invalid parameter \"out.txt\"\n"},
      {"a lone slash", {"in.sq", "/"}, "detamp: invalid parameter \"/\"\n"},
      {"a missing input", {"Missing.sq"}, "detamp: can't open Missing.sq\n"},
      {"a directory as input", {"sub"}, "detamp: can't open sub\n"},
      {"a drive prefix is part of the name", {"b:in.sq"}, "detamp: can't open b:in.sq\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The input is valid and NOTES.TXT is free, so in the cases that name in.sq only the bad word
    // can cause the failure, and an output made too early would show up among the entries.
    dir.write("in.sq", squeezer::squeeze("data", named("NOTES.TXT")));
    std::filesystem::create_directory(dir / "sub");
    auto r = detamp(dir, c.args);
    EXPECT_EQ(r.err, BANNER + c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"in.sq", "sub"}));
  }
}

// A sparse file of 5 GiB is opened and read like any other, on every word
// size: a build without 64-bit file offsets cannot open it ("Value too large
// for defined data type").
TEST(DetampCommandLine, AnInputOver4GiBIsOpenedAndRefusedForWhatItHolds) {
  TempDir dir;
  std::ofstream(dir / "big.sq").close();
  // 5 << 30 is 5368709120, above the 4294967296 that 32 bits can count; std::uintmax_t keeps the
  // shift from overflowing an int. Growing the empty file leaves a hole that reads as zeros.
  std::filesystem::resize_file(dir / "big.sq", std::uintmax_t{5} << 30);
  auto r = detamp(dir, {"big.sq"});
  // This message, rather than "can't open", proves that the file was opened and its first bytes
  // were looked at.
  EXPECT_EQ(r.err, BANNER + "detamp: big.sq is not a TAMPed file\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"big.sq"});
}

TEST(DetampCommandLine, ANameWithADrivePrefixCanBeNeitherOpenedNorCreated) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string err;  // after the banner
  };
  // A refused input is reported right after the banner. A refused output comes after the line
  // naming input and output, since by then the header has been read, and its message is spelled
  // with a backquote.
  const Case cases[] = {
      {"an input", {"b:in.sq"}, "detamp: can't open b:in.sq\n"},
      {"an input in a directory", {"b:\\in.sq"}, "detamp: can't open b:\\in.sq\n"},
      {"an output drive", {"in.sq", "b:"},
       "Input - in.sq , Output - b:NOTES.TXT \n\ndetamp: can`t create b:NOTES.TXT\n"},
      {"a drive and a directory", {"in.sq", "b:\\dir\\"},
       "Input - in.sq , Output - b:\\dir\\NOTES.TXT \n\n"
       "detamp: can`t create b:\\dir\\NOTES.TXT\n"},
      {"an existing name", {"in.sq", "B:x"},
       "Input - in.sq , Output - B:x , Original - NOTES.TXT \n\ndetamp: can`t create B:x\n"},
      {"an existing name with /r", {"in.sq", "B:x", "/r"},
       "Input - in.sq , Output - B:x , Original - NOTES.TXT \n\ndetamp: can`t create B:x\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // A plain header has no date line in the report, so the expected texts can end with the error.
    std::string file = squeezer::squeeze("data", named("NOTES.TXT", HeaderKind::plain));
    dir.write("in.sq", file);
    // Files whose names hold the drive prefix as typed or as the file system
    // would see it; none of them may be read or written.
    dir.write("b:in.sq", file);
    // With these directories in place, a program that turned "b:\dir\" into "b:/dir/" would
    // succeed in creating its output and be caught by the checks below.
    std::filesystem::create_directories(dir / "b:" / "dir");
    dir.write("b:/in.sq", file);
    dir.write("B:x", "mine");
    auto r = detamp(dir, c.args);
    EXPECT_EQ(r.err, BANNER + c.err);
    EXPECT_EQ(r.status, 1);
    // The order is by byte value: "B" sorts before "b", and "b:" before the longer "b:in.sq".
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"B:x", "b:", "b:in.sq", "in.sq"}));
    EXPECT_EQ(entries(dir / "b:"), (std::vector<std::string>{"dir", "in.sq"}));
    EXPECT_TRUE(entries(dir / "b:" / "dir").empty());
    EXPECT_EQ(dir.read("B:x"), "mine");
  }
}

TEST(DetampReport, NamesInputOutputOriginalCommentAndStoredDate) {
  TempDir dir;
  squeezer::Options o = named("c:\\dos\\notes.txt");
  o.comment = "Minutes of the meeting";
  o.date = squeezer::pack_date(1987, 4, 9);
  o.time = squeezer::pack_time(8, 30, 12);
  dir.write("Arc.SQ", squeezer::squeeze("some text\n", o));
  auto r = detamp(dir, {"Arc.SQ", "Minutes.Txt"});
  // The output name was typed, so the stored name follows as "Original", with its path and case
  // untouched. Month and hour are padded with a blank to two places, day, minute and second with a
  // zero.
  EXPECT_EQ(r.err, BANNER +
                       "Input - Arc.SQ , Output - Minutes.Txt , Original - c:\\dos\\notes.txt \n\n"
                       "Minutes of the meeting\n"
                       "Original file  date  4/09/87   time  8:30:12 \n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("Minutes.Txt"), "some text\n");

  dir.write("plain.sq", squeezer::squeeze("x", named("c:\\dos\\notes.txt", HeaderKind::plain)));
  r = detamp(dir, {"plain.sq"});
  // Without an output argument the last component of the stored name is used in upper case and no
  // "Original" is shown. The plain header also brings no date line.
  EXPECT_EQ(r.err, BANNER + "Input - plain.sq , Output - NOTES.TXT \n\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("NOTES.TXT"), "x");
}

TEST(DetampNaming, PutsTheOutputWhereTheArgumentsSay) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string stored;
    std::string file;  // where the restored text must be
  };
  const Case cases[] = {
      {"stored name, upper case", {"arc/in.sq"}, "notes.txt", "NOTES.TXT"},
      {"only its last component", {"arc/in.sq"}, "c:\\dos\\notes.txt", "NOTES.TXT"},
      {"a directory with a slash", {"arc/in.sq", "out/"}, "notes.txt", "out/NOTES.TXT"},
      {"a directory with a backslash", {"arc\\in.sq", "out\\"}, "notes.txt", "out/NOTES.TXT"},
      {"dot slash stays here", {"arc/in.sq", "./"}, "notes.txt", "NOTES.TXT"},
      {"dot dot slash", {"arc/in.sq", "../"}, "notes.txt", "NOTES.TXT"},
      {"the input's directory for =", {"arc/in.sq", "="}, "notes.txt", "arc/NOTES.TXT"},
      {"a typed name keeps its case", {"arc/in.sq", "out/Read Me.markdown"}, "notes.txt",
       "out/Read Me.markdown"},
      {"an extension alone is ignored", {"arc/in.sq", ".doc"}, "notes.txt", "NOTES.TXT"},
      {"a path without a slash is a file", {"arc/in.sq", "out/deeper"}, "notes.txt", "out/deeper"},
      {"several dots", {"arc/in.sq", "a.b.c"}, "notes.txt", "a.b.c"},
  };
  // The sample holds CR LF pairs, a run of 500 equal bytes and two 0x90 bytes. As 0x90 is also the
  // repeat mark, those two must come back as data.
  const std::string text = text_sample();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::create_directories(dir / "arc");
    std::filesystem::create_directories(dir / "out");
    std::filesystem::create_directories(dir / "work");
    dir.write("arc/in.sq", squeezer::squeeze(text, named(c.stored)));
    // "../" is taken from a working directory one level down.
    bool up = c.args.size() > 1 && c.args[1] == "../";
    auto args = c.args;
    // The program runs in work for this case, so the input becomes "../arc/in.sq" and the output
    // "../" leads back to NOTES.TXT in the temporary directory itself.
    if (up) args[0] = "../" + args[0];
    // The detamp() helper is fixed to the temporary directory, so run() is called directly to
    // choose another working directory.
    auto r = testsupport::run(testsupport::program("detamp"), args, "",
                              up ? dir / "work" : dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read(c.file), text);
  }
}

TEST(DetampNaming, AnAbsoluteOutputPathIsTheOutputNotAnOption) {
  struct Case {
    const char* name;
    std::string arg;   // appended to the temporary directory's absolute path
    std::string file;  // where the restored text must be, relative to it
  };
  const Case cases[] = {
      {"a directory", "/out/", "out/NOTES.TXT"},
      {"a file", "/out/new.txt", "out/new.txt"},
      {"a file named like an option", "/out/r", "out/r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::create_directories(dir / "out");
    dir.write("in.sq", squeezer::squeeze("restored", named("notes.txt")));
    // This occupies the default output name. If the absolute path were taken for an option, the
    // program would turn to NOTES.TXT, and either the status or this content would give it away.
    dir.write("NOTES.TXT", "precious");
    // Joined as strings, because path's "/" operator drops the left side when the right side
    // starts with a slash.
    std::string arg = dir.path().string() + c.arg;
    auto r = detamp(dir, {"in.sq", arg});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read(c.file), "restored");
    EXPECT_EQ(dir.read("NOTES.TXT"), "precious");
  }
  // After the output argument such a word is refused, and nothing is made.
  TempDir dir;
  dir.write("in.sq", squeezer::squeeze("restored", named("notes.txt")));
  std::string later = dir.path().string() + "/other/";
  auto r = detamp(dir, {"in.sq", "out.txt", later});
  EXPECT_EQ(r.err, BANNER + "detamp: invalid parameter \"" + later + "\"\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"in.sq"});
}

TEST(DetampNaming, RefusesAStoredNameThatNamesNoFile) {
  // Only the last component counts, and both kinds of slash separate: "c:\dos\" leaves nothing
  // after its last separator, and "dir/." leaves just a dot.
  for (const char* stored : {"", "..", "c:\\dos\\", "dir/."}) {
    SCOPED_TRACE(stored);
    TempDir dir;
    dir.write("in.sq", squeezer::squeeze("data", named(stored)));
    auto r = detamp(dir, {"in.sq"});
    // The message quotes the stored name whole, not just the component that was found unusable.
    EXPECT_EQ(r.err, BANNER + "detamp: stored name \"" + stored +
                         "\" names no file; give an output file name\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"in.sq"});
    // Named by hand it restores.
    r = detamp(dir, {"in.sq", "given"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("given"), "data");
  }
}

TEST(DetampConsole, WritesToStandardOutputWithoutAnExistenceTest) {
  for (const char* word : {"con:", "CON:", "Con:"}) {
    SCOPED_TRACE(word);
    TempDir dir;
    std::string text = text_sample();
    dir.write("in.sq", squeezer::squeeze(text, named("NOTES.TXT")));
    // Without /r an existing output file would be refused, so status 0 below shows that the word
    // was not looked up as a file name.
    dir.write("CON:", "a file of that name is not the console");
    auto r = detamp(dir, {"in.sq", word});
    EXPECT_EQ(r.out, text);
    // The console is reported as "CON:" however it was typed. The report goes to standard error,
    // which keeps standard output equal to the restored text. No date was set, and the date line
    // is printed all the same.
    EXPECT_EQ(r.err, BANNER + "Input - in.sq , Output - CON: \n\n"
                              "Original file  date  0/00/80   time  0:00:00 \n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("CON:"), "a file of that name is not the console");
  }
}

// Standard output is closed at the end and its result checked: a preloaded
// shim makes that close fail as a full quota or a network file system can.
TEST(DetampConsole, AFailedCloseOfStandardOutputIsAWriteError) {
  TempDir dir, logs;
  const std::string text = text_sample();
  dir.write("in.sq", squeezer::squeeze(text, named("NOTES.TXT", HeaderKind::plain)));
  // closefails needs an absolute path without links, and the temporary directory may itself be
  // reached through one. Only the directory is resolved, since canonical requires its argument to
  // exist and "out" does not yet.
  const std::filesystem::path out = std::filesystem::canonical(logs.path()) / "out";
  testsupport::RunOptions run;
  run.cwd = dir.path();
  run.stdout_file = out;
  run.env = testsupport::closefails(out);
  auto r = testsupport::run(testsupport::program("detamp"), {"in.sq", "con:"}, run);
  EXPECT_EQ(r.err, BANNER + "Input - in.sq , Output - CON: \n\n\ndetamp: write error\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(logs.read("out"), text) << "the data were written before the close";
}

TEST(DetampPrinter, IsThePrinterDeviceOrCannotBeCreated) {
  // Where the device exists, creating the output could succeed and the expected failure would not
  // hold.
  if (access("/dev/lp0", F_OK) == 0) GTEST_SKIP() << "this machine has a printer device";
  TempDir dir;
  dir.write("in.sq", squeezer::squeeze("data", named("NOTES.TXT", HeaderKind::plain)));
  auto r = detamp(dir, {"in.sq", "prn:"});
  EXPECT_EQ(r.err, BANNER + "Input - in.sq , Output - PRN: \n\ndetamp: can`t create PRN:\n");
  EXPECT_EQ(r.status, 1);
}

TEST(DetampBadFiles, AreRefusedBeforeTheReportAndLeaveNothing) {
  using detamp::Node;
  squeezer::Options plain = named("NOTES.TXT", HeaderKind::plain);
  // One byte more than the 255 that a header text may have.
  const std::string too_long(256, 'n');
  struct Case {
    const char* name;
    std::string file;
    std::string err;
  };
  // In a node, a child of 0 or more is a node index and a negative one a leaf for symbol -(child +
  // 1), so -1 is byte 0. With a single node only index 0 exists, which makes child 1 invalid, and
  // -300 would be symbol 299, past the bytes and the end symbol.
  const Case cases[] = {
      {"not squeezed", "plain text\n", "detamp: in.sq is not a TAMPed file\n"},
      {"bytes of the plain magic swapped", std::string("\xFF\x76\0\0N\0\0\0", 8),
       "detamp: in.sq is not a TAMPed file\n"},
      {"node count 257", squeezer::make_file(plain, 0, {}, "", 257),
       "detamp: in.sq has an invalid decode tree\n"},
      {"child index past the count", squeezer::make_file(plain, 0, {Node{{1, -1}}}, "\x00"),
       "detamp: in.sq has an invalid decode tree\n"},
      {"leaf below the end symbol", squeezer::make_file(plain, 0, {Node{{-300, -1}}}, "\x00"),
       "detamp: in.sq has an invalid decode tree\n"},
      {"stored name of 256 bytes", squeezer::squeeze("x", named(too_long)),
       "detamp: in.sq has a header text longer than 255 bytes\n"},
      {"cut inside the stored name", squeezer::squeeze("x", plain).substr(0, 8),
       "detamp: in.sq ends inside its header\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("in.sq", c.file);
    auto r = detamp(dir, {"in.sq"});
    // No "Input -" line stands between banner and message: header and tree are checked before the
    // report starts.
    EXPECT_EQ(r.err, BANNER + c.err);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"in.sq"});
  }
}

TEST(DetampBadFiles, ACutFileLeavesNoPartialOutput) {
  std::string text = text_sample() + text_sample();
  for (HeaderKind kind : {HeaderKind::plain, HeaderKind::dated}) {
    std::string file = squeezer::squeeze(text, named("NOTES.TXT", kind));
    // From inside the tree to one byte before the end.
    for (std::size_t keep : {file.size() - 1, file.size() / 2, std::size_t{40}}) {
      SCOPED_TRACE(testing::Message() << "kept " << keep << " of " << file.size());
      TempDir dir;
      dir.write("in.sq", file.substr(0, keep));
      auto r = detamp(dir, {"in.sq"});
      // Only the ending is compared, because the report before it differs between plain and dated
      // headers.
      EXPECT_TRUE(r.err.ends_with("\ndetamp: read error\n")) << r.err;
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"in.sq"});
      // With /r an existing file stays as it was.
      dir.write("NOTES.TXT", "precious");
      // /r permits replacing the file, but only a complete restoration may do so. The listing
      // below also rules out a leftover working file next to it.
      r = detamp(dir, {"in.sq", "/r"});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(dir.read("NOTES.TXT"), "precious");
      EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"NOTES.TXT", "in.sq"}));
    }
  }
}

TEST(DetampChecksum, AMismatchKeepsTheCompleteFileButFails) {
  TempDir dir;
  std::string text = text_sample();
  squeezer::Options o = named("NOTES.TXT");
  o.date = squeezer::pack_date(1990, 1, 1);
  // Flipping the lowest bit makes the stored sum differ from the true one whatever the text is,
  // while the data still decode completely.
  o.checksum = static_cast<std::uint16_t>(squeezer::sum16(text) ^ 1);
  dir.write("in.sq", squeezer::squeeze(text, o));
  std::time_t before = std::time(nullptr);
  auto r = detamp(dir, {"in.sq"});
  // The mismatch is known only after all data are decoded, so its message follows the date line,
  // which ends in the unset time.
  EXPECT_TRUE(r.err.ends_with(" 0:00:00 \ndetamp: checksum mismatch\n")) << r.err;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(dir.read("NOTES.TXT"), text);
  EXPECT_GE(stat_of(dir / "NOTES.TXT").st_mtime, before);  // the stored date is not applied
}

TEST(DetampChecksum, AMarkWhoseCountIsTheEndEndsTheDataAndTheChecksumDecides) {
  const int M = detamp::REPEAT_MARK;
  // The sum of the output is 65 + 66 = 131; with the mark's 144 it would be 275. Only 131 may be
  // accepted, so a dropped mark must not enter the checksum.
  for (std::uint16_t stored : {std::uint16_t{'A' + 'B'}, std::uint16_t{'A' + 'B' + M}}) {
    SCOPED_TRACE(stored);
    TempDir dir;
    squeezer::Options o = named("NOTES.TXT", HeaderKind::plain);
    o.checksum = stored;
    // No count follows the mark, so the decoder meets the end symbol where it expects one.
    dir.write("in.sq", squeezer::squeeze_symbols({'A', 'B', M}, o));
    auto r = detamp(dir, {"in.sq"});
    bool agrees = stored == 'A' + 'B';
    EXPECT_EQ(r.status, agrees ? 0 : 1);
    EXPECT_EQ(r.err.ends_with("detamp: checksum mismatch\n"), !agrees);
    EXPECT_EQ(dir.read("NOTES.TXT"), "AB");
  }
}

// Seconds since 1970 of a date and time in UTC (days from the civil date).
std::time_t utc_seconds(int y, int m, int d, int hh, int mm, int ss) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  y -= m <= 2;
  // A block of 400 years has a fixed 146097 days. The subtraction makes the division round down
  // for negative years too.
  long era = (y >= 0 ? y : y - 399) / 400;
  long yoe = y - era * 400;
  // Day of the year counted from March 1, starting at 0. For July 4 the month becomes 4, and (153
  // * 4 + 2) / 5 + 4 - 1 = 125.
  long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the number of days from March 1 of year 0 to January 1, 1970. July 4, 1986 gives 4 *
  // 146097 + 141108 - 719468 = 6028 days.
  long days = era * 146097 + doe - 719468;
  return static_cast<std::time_t>(days * 86400 + hh * 3600 + mm * 60 + ss);
}

// Sets TZ in the test's own environment, from where the started program gets it, and puts the
// former state back at the end of the scope so that later cases and tests are not affected.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    const char* old = std::getenv("TZ");
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    if (old) old_ = old;
    // Tells a TZ that was unset from one that was set but empty; the two mean different things and
    // are restored differently.
    had_ = old != nullptr;
    setenv("TZ", tz, 1);
  }
  ~ScopedTimeZone() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
  }

 private:
  std::string old_;
  bool had_ = false;
};

TEST(DetampDates, AppliesTheStoredLocalDateAndTimeToTheModificationTime) {
  struct Case {
    const char* tz;
    long hours_behind_utc;
  };
  // The number in a POSIX TZ string counts hours west of Greenwich, so JST-9 lies nine hours ahead
  // of UTC. None of the strings has a summer time rule, so the July date gets the plain offset.
  const Case cases[] = {{"UTC0", 0}, {"EST5", 5}, {"JST-9", -9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tz);
    ScopedTimeZone zone(c.tz);
    TempDir dir;
    squeezer::Options o = named("NOTES.TXT");
    o.date = squeezer::pack_date(1986, 7, 4);
    o.time = squeezer::pack_time(21, 15, 42);
    dir.write("in.sq", squeezer::squeeze("dated", o));
    auto r = detamp(dir, {"in.sq"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The stamp holds local time: 21:15:42 under EST5 is 02:15:42 UTC on the next day, under JST-9
    // it is 12:15:42 UTC on the same day.
    EXPECT_EQ(stat_of(dir / "NOTES.TXT").st_mtime,
              utc_seconds(1986, 7, 4, 21, 15, 42) + c.hours_behind_utc * 3600);
  }
}

TEST(DetampDates, KeepsTheTimeOfWritingWhenTheStampIsNotToBeApplied) {
  using squeezer::pack_date;
  using squeezer::pack_time;
  struct Case {
    const char* name;
    HeaderKind kind;
    std::uint16_t date, time;
    std::vector<std::string> options;
  };
  // The options suppress a valid stamp, and the later cases carry none or an impossible one. 1988
  // is a leap year, yet February 30 still does not exist. The last case gives the packed time
  // directly: seconds are held in units of two, so 30 would mean second 60.
  const Case cases[] = {
      {"/d", HeaderKind::dated, pack_date(1986, 7, 4), pack_time(12, 0, 0), {"/d"}},
      {"/D", HeaderKind::dated, pack_date(1986, 7, 4), pack_time(12, 0, 0), {"/D"}},
      {"plain header", HeaderKind::plain, pack_date(1986, 7, 4), 0, {}},
      {"month 13", HeaderKind::dated, pack_date(1986, 13, 4), 0, {}},
      {"February 30", HeaderKind::dated, pack_date(1988, 2, 30), 0, {}},
      {"hour 24", HeaderKind::dated, pack_date(1986, 7, 4), pack_time(24, 0, 0), {}},
      {"seconds field 30", HeaderKind::dated, pack_date(1986, 7, 4), 30, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    squeezer::Options o = named("NOTES.TXT", c.kind);
    o.date = c.date;
    o.time = c.time;
    dir.write("in.sq", squeezer::squeeze("dated", o));
    std::vector<std::string> args = {"in.sq"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::time_t before = std::time(nullptr);
    auto r = detamp(dir, args);
    // A stamp that cannot be applied is no error: the file is restored and the status stays 0.
    EXPECT_EQ(r.status, 0) << r.err;
    // File times and time() come from different kernel clocks (one coarse,
    // one possibly fine-grained), which can differ across a second boundary
    // either way; one second of slack on each side keeps the check honest.
    std::time_t m = stat_of(dir / "NOTES.TXT").st_mtime;
    // The stored dates lie in the 1980s, so even with the second of slack an applied stamp would
    // fall far below this bound.
    EXPECT_GE(m, before - 1);
    EXPECT_LE(m, std::time(nullptr) + 1);
  }
}

TEST(DetampDates, AnEmptyDatedFileIsCreatedWithItsDate) {
  // With local time equal to UTC, the expected value below needs no offset.
  ScopedTimeZone zone("UTC0");
  TempDir dir;
  squeezer::Options o = named("EMPTY");
  o.date = squeezer::pack_date(2001, 9, 8);
  o.time = squeezer::pack_time(1, 46, 40);
  dir.write("in.sq", squeezer::squeeze("", o));
  auto r = detamp(dir, {"in.sq"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.read("EMPTY"), "");
  // The stamp must be applied even though no data byte was ever written to the file.
  EXPECT_EQ(stat_of(dir / "EMPTY").st_mtime, utc_seconds(2001, 9, 8, 1, 46, 40));
}

}  // namespace
}  // namespace detamp_test
