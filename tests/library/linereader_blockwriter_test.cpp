// LineReader and BlockWriter: the block reader and writer over a HostFile of
// one's own. The reader delivers the same lines as getlinerun however the
// host cuts its reads, and holds those of its block for passing on whole;
// the writer hands over every byte in order, a piece larger than its block
// in one write, and both closes are checked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linecases.h"
#include "library/streams.h"
#include "tests/support/fakehost.h"

namespace {

// Reads the named file to its end through a LineReader and closes it. Each line is copied into a
// std::string, because the view can point into the reader's block and the result outlives the
// reader.
std::vector<std::string> lines(testsupport::FakeHost& h, const std::string& name) {
  toollib::LineReader in(h.openread(name));
  std::vector<std::string> got;
  std::string_view line;
  while (in.next(line)) got.emplace_back(line);
  EXPECT_FALSE(in.next(line)) << "it stays at the end";
  in.close();
  return got;
}

TEST(LineReader, DeliversWholeLinesWithTheirLineEnd) {
  // With reads of one byte each line arrives in pieces and its line end comes alone; SIZE_MAX sets
  // no practical limit on a read.
  for (std::size_t readsize : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, SIZE_MAX}) {
    // The cases are built from the reader's own block size, so the lines that just fill or just
    // pass a block still do so if FILE_BLOCK changes.
    for (const libtest::LineCase& c : libtest::linecases(toollib::FILE_BLOCK)) {
      SCOPED_TRACE(testing::Message() << c.name << ", reads of " << readsize);
      testsupport::FakeHost h;
      h.files["f"] = c.input;
      h.readsize = readsize;
      EXPECT_EQ(lines(h, "f"), c.want);
    }
  }
}

TEST(LineReader, HandsOutALineInsideTheBlockWhereItLies) {
  testsupport::FakeHost h;
  h.files["f"] = "one\ntwo\n";
  toollib::LineReader in(h.openread("f"));
  std::string_view first, second;
  ASSERT_TRUE(in.next(first));
  ASSERT_TRUE(in.next(second));
  // "one\n" is 4 bytes, so the second line starts 4 past the first when both views point into the
  // same block.
  EXPECT_EQ(second.data(), first.data() + 4) << "not copied";
}

// held() is the whole lines of the block that next would hand out, where
// they lie, without reading; pass hands them out, and next goes on after.
TEST(LineReader, HoldsTheWholeLinesOfItsBlockUntilPassed) {
  testsupport::FakeHost h;
  h.files["f"] = "one\ntwo\nthree\nfo";
  toollib::LineReader in(h.openread("f"), 10);  // "one\ntwo\nth", then "ree\nfo"
  std::string_view line;
  EXPECT_EQ(in.held(), "") << "nothing read yet";
  ASSERT_TRUE(in.next(line));
  EXPECT_EQ(in.held(), "two\n") << "not the line the block cuts";
  EXPECT_EQ(in.held().data(), line.data() + 4) << "not copied";
  in.pass(4);
  ASSERT_TRUE(in.next(line));
  EXPECT_EQ(line, "three\n");
  EXPECT_EQ(in.held(), "") << "only a line begun";
  ASSERT_TRUE(in.next(line));
  EXPECT_EQ(line, "fo\n");
  EXPECT_FALSE(in.next(line));
}

TEST(LineReader, ACloseThatFailsIsAHostError) {
  testsupport::FakeHost h;
  h.files["f"] = "a\n";
  h.badclose = {"f"};
  toollib::LineReader in(h.openread("f"));
  EXPECT_THROW(in.close(), toollib::HostError);
}

TEST(BlockWriter, WritesEveryPieceInOrder) {
  const std::size_t block = toollib::FILE_BLOCK;
  // The sizes aim at the block's edges: nothing at all, empty pieces, a block filled exactly and
  // then one byte more, a large piece arriving while 5 bytes wait, and two halves that add up to a
  // block.
  const std::vector<std::size_t> sizes[] = {
      {},
      {0, 1, 0},
      {block - 1, 1, 1},
      {block, 3},
      {5, block + 7, 5},
      {3 * block, block / 2, block / 2, 1},
  };
  for (const auto& pieces : sizes) {
    SCOPED_TRACE(testing::Message() << pieces.size() << " pieces");
    testsupport::FakeHost h;
    std::string want;
    {
      toollib::BlockWriter out(h.openwrite("f"));
      // Each piece gets its own letter, so pieces written in the wrong order show up in the
      // comparison.
      char c = 'a';
      for (std::size_t n : pieces) {
        std::string piece(n, c++);
        out.put(piece);
        want += piece;
      }
      out.close();
    }
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing texts several blocks long.
    EXPECT_TRUE(h.files["f"] == want);
    // Checked after out is destroyed: the file is closed exactly once, by close, and not again by
    // the destructor.
    EXPECT_EQ(h.closed, std::vector<std::string>{"f"});
  }
}

TEST(BlockWriter, APieceLargerThanTheBlockIsHandedOverInOneWrite) {
  testsupport::FakeHost h;
  toollib::BlockWriter out(h.openwrite("f"));
  out.put("head\n");
  out.put(std::string(4 * toollib::FILE_BLOCK, 'x'));
  EXPECT_EQ(h.writes, 2u) << "what was in the block, then the piece itself";
  out.put("tail\n");
  out.close();
  // The tail fits in the block and costs one more write by the time close returns.
  EXPECT_EQ(h.writes, 3u);
  // The 10 are the five bytes each of "head\n" and "tail\n".
  EXPECT_EQ(h.files["f"].size(), 4 * toollib::FILE_BLOCK + 10);
}

TEST(BlockWriter, FailuresOfWriteAndCloseAreHostErrors) {
  testsupport::FakeHost h;
  h.fullfiles = {"full"};
  h.badclose = {"bad"};
  toollib::BlockWriter full(h.openwrite("full"));
  // This put must not throw: two bytes only go into the block, so the full file is first noticed
  // when close writes them out.
  full.put("x\n");
  EXPECT_THROW(full.close(), toollib::HostError) << "the write at close";
  toollib::BlockWriter bad(h.openwrite("bad"));
  bad.put("x\n");
  EXPECT_THROW(bad.close(), toollib::HostError);
  EXPECT_EQ(h.files["bad"], "x\n") << "written before the close failed";
}

}  // namespace
