// getlinerun: whole lines as the bytes they came from, however the host cuts
// its blocks: a line inside a block is handed out in place, one that crosses
// blocks is gathered; the last line gets its "\n"; empty at the end.
#include <gtest/gtest.h>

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
  for (int fd : {-1, 0, toollib::FD_STDOUT, toollib::FD_STDERR, 4, 11})
    EXPECT_TRUE(toollib::getlinerun(fd).empty()) << fd;
}

}  // namespace
