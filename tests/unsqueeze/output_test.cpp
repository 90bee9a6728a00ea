// The writer: whole blocks per request, the final rest, the checksum and
// the two write-error messages.
#include "unsqueeze/output.h"

#include <gtest/gtest.h>

#include "unsqueeze/failure.h"
#include "unsqueeze/memory_io.h"

namespace detamp {
namespace {

TEST(Writer, WritesAFullBlockAtOnceAndLeavesNothingForTheFinish) {
  MemorySink sink;
  Writer w(sink);
  for (std::size_t i = 0; i < BLOCK_SIZE; ++i) w.put_byte(static_cast<int>(i));
  // The write comes with the byte that fills the block, not with the one after it. The flush then
  // finds an empty buffer and must not send an empty request.
  EXPECT_EQ(sink.writes(), 1u);
  w.flush_output();
  EXPECT_EQ(sink.writes(), 1u);
  EXPECT_EQ(sink.data().size(), BLOCK_SIZE);
}

TEST(Writer, WritesTheRestInOneFinalRequest) {
  MemorySink sink;
  Writer w(sink);
  // Two whole blocks go out during the call and five bytes stay behind for the flush.
  w.put_run('x', 2 * BLOCK_SIZE + 5);
  EXPECT_EQ(sink.writes(), 2u);
  w.flush_output();
  EXPECT_EQ(sink.writes(), 3u);
  EXPECT_EQ(sink.data(), std::string(2 * BLOCK_SIZE + 5, 'x'));
}

TEST(Writer, KeepsTheBytesPastTheBlockThatTheTableDecoderStored) {
  MemorySink sink;
  // A block of 10 is small enough for the 73 bytes committed below to cross its end several times,
  // and an advance that passes the end must carry the surplus into the next block.
  Writer w(sink, 10);
  std::string want;
  for (int round = 0; round < 20; ++round) {
    unsigned char* p = w.cursor();
    // The full slack is filled whatever the round commits; bytes past the advance are scratch and
    // must be overwritten by the next round.
    for (std::size_t k = 0; k < Writer::SLACK; ++k) p[k] = static_cast<unsigned char>('a' + round);
    // Runs from 0 to 8, so some rounds commit nothing at all.
    std::size_t n = static_cast<std::size_t>(round % 9);
    want.append(n, static_cast<char>('a' + round));
    w.advance(n);
  }
  w.flush_output();
  EXPECT_EQ(sink.data(), want);
}

TEST(Writer, SumsEveryByteModulo65536) {
  MemorySink sink;
  // With blocks of 100 the sum has to carry on across several writes.
  Writer w(sink, 100);
  w.put_run(0xFF, 300);  // 76500 = 65536 + 10964
  w.put_byte(0x190);     // only the low 8 bits, 0x90, count
  // 76500 + 144 is 76644, which leaves 11108 after taking off 65536. The flush below must neither
  // add to this nor reset it.
  EXPECT_EQ(w.checksum(), (76500 + 0x90) % 65536);
  w.flush_output();
  EXPECT_EQ(w.checksum(), (76500 + 0x90) % 65536);
  EXPECT_EQ(w.bytes_written(), 301u);
  EXPECT_EQ(static_cast<unsigned char>(sink.data().back()), 0x90);
}

TEST(Writer, ReportsAFailedBlockAndAFailedFinishDifferently) {
  {
    // This sink fails on the first full block, inside put_run.
    MemorySink sink(0);
    Writer w(sink);
    try {
      w.put_run('x', BLOCK_SIZE);
      FAIL() << "no failure";
    } catch (const Failure& f) {
      EXPECT_EQ(f.message, "\n detamp: write error\n");
    }
  }
  {
    // This one has room for exactly one block, so put_run succeeds and the single byte left over
    // fails in the flush.
    MemorySink sink(BLOCK_SIZE);
    Writer w(sink);
    w.put_run('x', BLOCK_SIZE + 1);
    try {
      w.flush_output();
      FAIL() << "no failure";
    } catch (const Failure& f) {
      EXPECT_EQ(f.message, "\ndetamp: write error\n");
    }
  }
}

}  // namespace
}  // namespace detamp
