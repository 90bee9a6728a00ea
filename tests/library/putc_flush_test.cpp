// putc, putcf and flush: the written bytes are exactly the
// characters given, low 8 bits each, LINE_END as one LF; flush (0) hands the
// pending output of every writer to the host, flush (2..10) of one, and any
// other value does nothing. The host is asked once per block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "library/streams.h"

namespace {

using toollib::Char;
using toollib::LINE_END;

// Checks when, and in what form, written characters reach the host. A test fills in a fake host,
// passes it to start, writes with putc or putcf, and compares what the host received before and
// after flush. start calls usehost first because initio sets up the streams on the current host,
// so input, command and the like are assigned before it. The streams are shared library state,
// which is why each test starts over with a host of its own.
void start(testsupport::FakeHost& h) {
  toollib::usehost(h);
  toollib::initio();
}

TEST(Putc, A150CharacterLineIsWrittenAsOneLine) {
  testsupport::FakeHost h;
  start(h);
  for (int k = 0; k < 150; ++k) toollib::putc(static_cast<Char>('a' + k % 26));
  toollib::putc(LINE_END);
  toollib::flush(0);
  ASSERT_EQ(h.out.size(), 151u);
  EXPECT_EQ(h.out.back(), '\n');
  EXPECT_EQ(h.out.find('\n'), 150u);
}

TEST(Putc, WritesTheLowEightBits) {
  testsupport::FakeHost h;
  start(h);
  // 0x141 loses its high bits and comes out as 0x41, the letter A. NUL_MARK and 0 both give byte
  // 0, and 255 and EOF_MARK both give byte 255.
  for (Char c : {toollib::NUL_MARK, Char{0}, Char{255}, Char{'\r'}, Char{26}, Char{0x141},
                 toollib::EOF_MARK, LINE_END})
    toollib::putc(c);
  toollib::flush(0);
  // The literal is split after \x1a because an A right behind it would be taken as another hex
  // digit. The length 8 is passed because the text starts with NUL bytes.
  EXPECT_EQ(h.out, std::string("\0\0\xff\r\x1a" "A\xff\n", 8));
}

// Bytes 0 and 255 are data: every byte read comes back out unchanged.
TEST(Putc, EveryByteReadIsWrittenBackUnchanged) {
  std::string all;
  for (int round = 0; round < 3; ++round)
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  // Ends the input with a line end because getc supplies one after an unterminated last line, and
  // the output would then be a byte longer than the input.
  all += '\n';
  for (std::size_t readsize : {1, 3, 1 << 16}) {
    SCOPED_TRACE(readsize);
    testsupport::FakeHost h;
    h.input = all;
    h.readsize = readsize;
    start(h);
    // The loop compares a whole Char, not a byte: EOF_MARK and byte 255 share their low 8 bits, so
    // a narrowed value would end the copy at the first 255.
    Char c = 0;
    while (toollib::getc(c) != toollib::EOF_MARK) toollib::putc(c);
    toollib::flush(0);
    EXPECT_EQ(h.out, all);
  }
}

TEST(Putc, AVeryLongLineIsWrittenWholeInFewHostRequests) {
  testsupport::FakeHost h;
  start(h);
  const std::size_t n = 1 << 20;
  for (std::size_t k = 0; k < n; ++k) toollib::putc('w');
  toollib::putc(LINE_END);
  toollib::flush(0);
  EXPECT_EQ(h.out, std::string(n, 'w') + "\n");
  // The division drops a partly filled last block and n leaves out the LINE_END; the + 2 allows
  // for both.
  EXPECT_LE(h.writes, n / toollib::detail::WRITE_BLOCK + 2);
}

TEST(Putc, ManyShortLinesAreWrittenInFewHostRequests) {
  testsupport::FakeHost h;
  start(h);
  for (int k = 0; k < 100000; ++k) {
    toollib::putc('a');
    toollib::putc(LINE_END);
  }
  toollib::flush(0);
  EXPECT_EQ(h.out.size(), 200000u);
  EXPECT_LE(h.writes, 200000 / toollib::detail::WRITE_BLOCK + 2);
}

// A file or a pipe takes whole blocks: lines wait for the block or flush.
TEST(Putc, OutputToAFileWaitsForTheBlockOrFlush) {
  libtest::LoggingHost h;
  start(h);
  for (char ch : std::string("one\ntwo\n")) toollib::putc(ch);
  EXPECT_EQ(h.log, std::vector<std::string>{});
  toollib::flush(0);
  EXPECT_EQ(h.log, std::vector<std::string>{"out:one\ntwo\n"});
}

// A terminal gets each line at its LINE_END, as the console does.
TEST(Putc, OutputToATerminalIsHandedOverAtEachLineEnd) {
  libtest::LoggingHost h;
  h.terminal = true;
  start(h);
  for (char ch : std::string("one\ntwo\nthr")) toollib::putc(ch);
  EXPECT_EQ(h.log, (std::vector<std::string>{"out:one\n", "out:two\n"}));
  toollib::flush(0);
  // The unfinished "thr" stays pending even on a terminal until flush asks for it.
  EXPECT_EQ(h.log, (std::vector<std::string>{"out:one\n", "out:two\n", "out:thr"}));
  EXPECT_EQ(h.out, "one\ntwo\nthr");
}

TEST(Putcf, OnStandardOutputIsPutc) {
  testsupport::FakeHost h;
  start(h);
  toollib::putc('a');
  // The order a, b, c holds only if putcf adds to the same pending output as putc, not to a buffer
  // of its own.
  toollib::putcf('b', toollib::FD_STDOUT);
  toollib::putc('c');
  toollib::flush(0);
  EXPECT_EQ(h.out, "abc");
}

// The error stream is the console: a line reaches it at once.
TEST(Putcf, ALineOnTheErrorStreamIsHandedOverAtItsLineEnd) {
  testsupport::FakeHost h;
  start(h);
  for (char ch : std::string("oops")) toollib::putcf(ch, toollib::FD_STDERR);
  toollib::putcf(LINE_END, toollib::FD_STDERR);
  EXPECT_EQ(h.err, "oops\n");
  EXPECT_EQ(h.out, "");
}

// The library ignores such a write.
TEST(Putcf, ADescriptorNotOpenForWritingTakesNothing) {
  testsupport::FakeHost h;
  h.input = "in\n";
  start(h);
  for (int fd : {-1, 0, toollib::FD_STDIN, 4, toollib::FD_MAX, 11, 1000}) {
    toollib::putcf('x', fd);
    toollib::putcf(LINE_END, fd);
  }
  toollib::flush(0);
  EXPECT_EQ(h.out, "");
  EXPECT_EQ(h.err, "");
  EXPECT_EQ(h.writes, 0u);
  EXPECT_EQ(libtest::drain(toollib::FD_STDIN),
            (std::vector<Char>{'i', 'n', LINE_END, toollib::EOF_MARK}))
      << "standard input is left as it was";
}

TEST(Flush, ZeroWritesPendingCharactersWithoutALineEnd) {
  testsupport::FakeHost h;
  start(h);
  toollib::putc('a');
  toollib::putc('b');
  EXPECT_EQ(h.out, "") << "nothing handed over before flush";
  toollib::flush(0);
  EXPECT_EQ(h.out, "ab");
  toollib::flush(0);
  EXPECT_EQ(h.out, "ab") << "a second flush writes nothing again";
}

TEST(Flush, ZeroWritesEveryWriter) {
  testsupport::FakeHost h;
  start(h);
  toollib::putc('o');
  toollib::putcf('e', toollib::FD_STDERR);
  EXPECT_EQ(h.err, "");
  toollib::flush(0);
  EXPECT_EQ(h.out, "o");
  EXPECT_EQ(h.err, "e");
}

TEST(Flush, OneDescriptorAlone) {
  testsupport::FakeHost h;
  start(h);
  toollib::putc('o');
  toollib::putcf('e', toollib::FD_STDERR);
  toollib::flush(toollib::FD_STDOUT);
  EXPECT_EQ(h.out, "o");
  EXPECT_EQ(h.err, "");
  toollib::flush(toollib::FD_STDERR);
  EXPECT_EQ(h.err, "e");
}

TEST(Flush, OtherValuesDoNothing) {
  testsupport::FakeHost h;
  start(h);
  toollib::putc('o');
  toollib::putcf('e', toollib::FD_STDERR);
  // 1 and 11 lie just outside 2..10. The flush (0) further down shows that the characters were
  // still pending, not dropped.
  for (int fd : {1, -1, -100, 11, 1000}) toollib::flush(fd);
  EXPECT_EQ(h.out, "");
  EXPECT_EQ(h.err, "");
  EXPECT_EQ(h.writes, 0u);
  toollib::flush(0);
  EXPECT_EQ(h.out, "o");
  EXPECT_EQ(h.err, "e");
}

TEST(Flush, ZeroNeverTouchesStandardInput) {
  testsupport::FakeHost h;
  h.input = "abc\ndef\n";
  // With at most two bytes a read, b has come in along with a and is still waiting in the library
  // when flush runs, so it must survive the call.
  h.readsize = 2;
  start(h);
  Char c = 0;
  EXPECT_EQ(toollib::getc(c), 'a');
  std::size_t reads = h.reads;
  toollib::flush(0);
  toollib::flush(1);
  EXPECT_EQ(h.reads, reads);
  EXPECT_EQ(libtest::drain(toollib::FD_STDIN),
            (std::vector<Char>{'b', 'c', LINE_END, 'd', 'e', 'f', LINE_END, toollib::EOF_MARK}));
}

TEST(Flush, WritesToTheRedirectedOutputFile) {
  testsupport::FakeHost h;
  h.command = "}out";
  start(h);
  toollib::putc('x');
  toollib::putc(LINE_END);
  // No LINE_END follows, so y shows that flush (0) also hands over an unfinished line to a
  // redirected file.
  toollib::putc('y');
  toollib::flush(0);
  EXPECT_EQ(h.files["out"], "x\ny");
  EXPECT_EQ(h.out, "");
}

}  // namespace
