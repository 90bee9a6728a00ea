// getlinerun and getlinesrun: whole lines as the bytes they came from,
// however the host cuts its blocks: lines inside a block are handed out in
// place (one at a time, or all of the block's at once), one that crosses
// blocks is gathered; the last line gets its "\n"; empty at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"
#include "linecases.h"
#include "library/streams.h"

namespace {

// The lines getlinerun delivers for input read in pieces of readsize bytes.
std::vector<std::string> lines(const std::string& input, std::size_t readsize, std::size_t limit) {
  testsupport::FakeHost h;
  h.input = input;
  h.readsize = readsize;
  toollib::usehost(h);
  toollib::initio();
  std::vector<std::string> got;
  for (auto line = toollib::getlinerun(toollib::FD_STDIN); !line.empty() && got.size() <= limit;
       line = toollib::getlinerun(toollib::FD_STDIN))
    got.emplace_back(line.begin(), line.end());
  EXPECT_TRUE(toollib::getlinerun(toollib::FD_STDIN).empty()) << "it stays at the end";
  return got;
}

TEST(Getlinerun, DeliversWholeLinesWithTheirLineEnd) {
  for (std::size_t readsize : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, SIZE_MAX}) {
    for (const libtest::LineCase& c : libtest::linecases(toollib::detail::READ_BLOCK)) {
      SCOPED_TRACE(testing::Message() << c.name << ", reads of " << readsize);
      EXPECT_EQ(lines(c.input, readsize, c.want.size()), c.want);
    }
  }
}

// The lines getlinesrun delivers, split apart, for input read in pieces of
// readsize bytes; each run ends with a line end.
std::vector<std::string> linesruns(const std::string& input, std::size_t readsize) {
  testsupport::FakeHost h;
  h.input = input;
  h.readsize = readsize;
  toollib::usehost(h);
  toollib::initio();
  std::vector<std::string> got;
  for (auto run = toollib::getlinesrun(toollib::FD_STDIN); !run.empty();
       run = toollib::getlinesrun(toollib::FD_STDIN)) {
    EXPECT_EQ(run.back(), '\n') << "whole lines only";
    for (auto first = run.begin(); first != run.end();) {
      auto last = std::find(first, run.end(), '\n') + 1;
      got.emplace_back(first, last);
      first = last;
    }
  }
  EXPECT_TRUE(toollib::getlinesrun(toollib::FD_STDIN).empty()) << "it stays at the end";
  return got;
}

TEST(Getlinesrun, DeliversWholeLinesWithTheirLineEnd) {
  for (std::size_t readsize : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, SIZE_MAX}) {
    for (const libtest::LineCase& c : libtest::linecases(toollib::detail::READ_BLOCK)) {
      SCOPED_TRACE(testing::Message() << c.name << ", reads of " << readsize);
      EXPECT_EQ(linesruns(c.input, readsize), c.want);
    }
  }
}

// The lines of a block in one run, where they lie; then the line that runs
// on past it, gathered, alone; then the rest of the next block.
TEST(Getlinesrun, HandsOutTheLinesOfABlockAtOnce) {
  testsupport::FakeHost h;
  h.input = "one\ntwo\nthr" "ee\nfour\n";
  h.readsize = 11;
  toollib::usehost(h);
  toollib::initio();
  auto text = [](std::span<const unsigned char> run) { return std::string(run.begin(), run.end()); };
  EXPECT_EQ(text(toollib::getlinesrun(toollib::FD_STDIN)), "one\ntwo\n");
  EXPECT_EQ(text(toollib::getlinesrun(toollib::FD_STDIN)), "three\n");
  EXPECT_EQ(text(toollib::getlinesrun(toollib::FD_STDIN)), "four\n");
  EXPECT_TRUE(toollib::getlinesrun(toollib::FD_STDIN).empty());
}

TEST(Getlinerun, HandsOutALineInsideTheBlockWhereItLies) {
  testsupport::FakeHost h;
  h.input = "one\ntwo\n";
  toollib::usehost(h);
  toollib::initio();
  auto first = toollib::getlinerun(toollib::FD_STDIN);
  auto second = toollib::getlinerun(toollib::FD_STDIN);
  ASSERT_EQ(first.size(), 4u);
  EXPECT_EQ(second.data(), first.data() + 4) << "not copied";
}

TEST(Getlinerun, GoesOnWhereGetcLeftOff) {
  testsupport::FakeHost h;
  h.input = "abc\ndef";
  h.readsize = 5;
  toollib::usehost(h);
  toollib::initio();
  toollib::Char c = 0;
  EXPECT_EQ(toollib::getc(c), 'a');
  auto line = toollib::getlinerun(toollib::FD_STDIN);
  EXPECT_EQ(std::string(line.begin(), line.end()), "bc\n");
  EXPECT_EQ(toollib::getc(c), 'd');
  line = toollib::getlinerun(toollib::FD_STDIN);
  EXPECT_EQ(std::string(line.begin(), line.end()), "ef\n");
  EXPECT_EQ(toollib::getc(c), toollib::EOF_MARK);
}

TEST(Getlinerun, OnADescriptorNotOpenForReadingIsEmpty) {
  testsupport::FakeHost h;
  h.input = "abc\n";
  toollib::usehost(h);
  toollib::initio();
  for (int fd : {-1, 0, toollib::FD_STDOUT, toollib::FD_STDERR, 4, 11}) {
    EXPECT_TRUE(toollib::getlinerun(fd).empty()) << fd;
    EXPECT_TRUE(toollib::getlinesrun(fd).empty()) << fd;
  }
}

}  // namespace
