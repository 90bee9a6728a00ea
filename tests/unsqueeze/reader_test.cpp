// get_byte and get_word over blocks of any size.
#include "unsqueeze/reader.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "unsqueeze/failure.h"
#include "unsqueeze/memory_io.h"

namespace detamp {
namespace {

std::string sample(std::size_t n) {
  std::string s;
  // The term i / 256 shifts the pattern by one every 256 bytes: byte 0 is 0 and byte 256 is 1.
  // Without it each 256-byte stretch would be alike, and a skipped or repeated block could go
  // unnoticed.
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>((i * 7 + i / 256) & 0xFF);
  return s;
}

TEST(Reader, HandsOutEveryByteInOrderWhateverTheBlockAndReadSizes) {
  struct Case {
    // block is the size of the reader's buffer, chunk the most the source gives per read, size the
    // length of the data.
    std::size_t block, chunk, size;
  };
  // Covers chunks larger than the block, reads that fill only part of it (3 bytes into 7), and an
  // empty input.
  const Case cases[] = {{BLOCK_SIZE, 100000, 10000}, {BLOCK_SIZE, 1, 5000}, {1, 1, 300},
                        {7, 3, 1000},               {BLOCK_SIZE, 4096, 8192}, {16, 16, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "block " << c.block << " chunk " << c.chunk);
    std::string data = sample(c.size);
    MemorySource src(data, c.chunk);
    Reader r(src, c.block);
    std::string got;
    // The result is an int, so that a data byte 0xFF arrives as 255 and stays apart from -1 for
    // the end.
    for (int b = r.get_byte(); b >= 0; b = r.get_byte()) got += static_cast<char>(b);
    EXPECT_EQ(got, data);
    // Asking once more at the end must give the end again, not a stale byte from the buffer.
    EXPECT_EQ(r.get_byte(), -1);
  }
}

TEST(Reader, AsksTheHostOncePerBlock) {
  std::string data = sample(10000);
  MemorySource src(data);
  Reader r(src, BLOCK_SIZE);
  while (r.get_byte() >= 0) {
  }
  // Blocks of 4096, 4096 and 1808 bytes, then the read that finds the end.
  EXPECT_EQ(src.reads(), 4u);
}

TEST(Reader, WordsAreLowByteFirstAndReadAsAllOnesPastTheEnd) {
  const std::string data("\x76\xFF\x34\x12\xAB", 5);
  MemorySource src(data);
  Reader r(src);
  // The bytes 0x76, 0xFF give 0xFF76; a 0xFF in the data is an ordinary byte here.
  EXPECT_EQ(r.get_word(), 0xFF76);
  EXPECT_EQ(r.get_word(), 0x1234);
  EXPECT_EQ(r.get_word(), 0xFFAB);  // one byte left: the missing high byte reads as 0xFF
  EXPECT_EQ(r.get_word(), 0xFFFF);
}

// A source that plays back a script of read results.
class ScriptSource final : public ByteSource {
 public:
  explicit ScriptSource(std::deque<std::string> script) : script_(std::move(script)) {}
  // Each call plays one entry, which must fit into the span. An empty entry returns 0, an end in
  // the middle of the script; "fail" returns -1; an exhausted script keeps returning 0.
  long read(std::span<unsigned char> into) override {
    if (script_.empty()) return 0;
    std::string s = script_.front();
    script_.pop_front();
    if (s == "fail") return -1;
    std::copy(s.begin(), s.end(), into.begin());
    return static_cast<long>(s.size());
  }

 private:
  std::deque<std::string> script_;
};

TEST(Reader, AsksTheHostAgainAfterTheEnd) {
  // The empty entry is an end followed by more data, as a terminal can deliver it; the reader must
  // not remember the end.
  ScriptSource src({"a", "", "b"});
  Reader r(src);
  EXPECT_EQ(r.get_byte(), 'a');
  EXPECT_EQ(r.get_byte(), -1);
  EXPECT_EQ(r.get_byte(), 'b');
}

TEST(Reader, AFailedReadIsAReadErrorNotTheEnd) {
  ScriptSource src({"a", "fail"});
  Reader r(src);
  EXPECT_EQ(r.get_byte(), 'a');
  try {
    // The failed read has to throw; returned as -1 it would look like a normal end of the input.
    r.get_byte();
    FAIL() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.message, "detamp: read error\n");
  }
}

}  // namespace
}  // namespace detamp
