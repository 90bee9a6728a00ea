// getlinerun: whole lines as the bytes they came from, however the host cuts
// its blocks: a line inside a block is handed out in place, one that crosses
// blocks is gathered; the last line gets its "\n"; empty at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "library/streams.h"

namespace {

struct Case {
  std::string_view name;
  std::string input;
  std::vector<std::string> want;
};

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
  std::string all;
  for (int b = 0; b < 256; ++b)
    if (b != '\n') all.push_back(static_cast<char>(b));
  const std::string block(toollib::detail::READ_BLOCK, 'b');
  const Case cases[] = {
      {"empty input", "", {}},
      {"an empty line", "\n", {"\n"}},
      {"empty lines", "\n\n\n", {"\n", "\n", "\n"}},
      {"two lines", "ab\ncd\n", {"ab\n", "cd\n"}},
      {"a last line without line end gets one", "ab\ncd", {"ab\n", "cd\n"}},
      {"an unterminated line alone gets one", "x", {"x\n"}},
      {"every byte but LF is data", all, {all + "\n"}},
      {"a line longer than a block", std::string(300000, 'q') + "\nz\n",
       {std::string(300000, 'q') + "\n", "z\n"}},
      {"a line that fills the block exactly", block.substr(1) + "\nz",
       {block.substr(1) + "\n", "z\n"}},
      {"a line that ends just past the block", block + "\nz\n", {block + "\n", "z\n"}},
      {"a long unterminated last line", "a\n" + block, {"a\n", block + "\n"}},
  };
  for (std::size_t readsize : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, SIZE_MAX}) {
    for (const Case& c : cases) {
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
