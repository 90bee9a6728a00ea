// Files over 4 GiB, on every word size: a sparse file whose size needs more
// than 32 bits, a hole of 2^32 NULs and two short lines after it, counted
// through a redirection that opens it by name and through standard input,
// also from an offset past 2^32. A 32-bit build without 64-bit file offsets
// cannot open it; one that holds a size in size_t counts a few bytes of it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run.h"

namespace counterstest {

using namespace testsupport;
namespace {

constexpr std::uint64_t HOLE = std::uint64_t{1} << 32;
const std::string TAIL = "a\nbc d\n";

// HOLE NULs, then TAIL: the hole is one word with the a that ends it.
void makebig(const std::filesystem::path& path) {
  std::ofstream(path).close();
  std::filesystem::resize_file(path, HOLE);
  std::ofstream(path, std::ios::binary | std::ios::app) << TAIL;
}

struct Case {
  const char* program;
  bool byname;           // '{big.dat', else big.dat as standard input
  std::uint64_t offset;  // where standard input's offset stands
  std::uint64_t want;
};

TEST(LargeFile, CountsAFileOver4GiB) {
  TempDir dir;
  makebig(dir / "big.dat");
  ASSERT_EQ(std::filesystem::file_size(dir / "big.dat"), HOLE + TAIL.size());
  const Case cases[] = {
      {"glyphtally", true, 0, HOLE + TAIL.size()},
      {"glyphtally", false, 0, HOLE + TAIL.size()},
      {"rowtally", true, 0, 2},
      {"rowtally", false, 0, 2},
      // termtally reads through all of it, a window at a time, which is slow
      // on 32 bits: once.
      {"termtally", true, 0, 3},
      // From the last line on: only what is past the offset counts.
      {"glyphtally", false, HOLE + 2, 5},
      {"rowtally", false, HOLE + 2, 1},
      {"termtally", false, HOLE + 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + (c.byname ? " {big.dat" : " < big.dat") + " from " +
                 std::to_string(c.offset));
    RunOptions o;
    o.cwd = dir.path();
    std::vector<std::string> args;
    if (c.byname) {
      args.push_back("{big.dat");
    } else {
      o.stdin_file = dir / "big.dat";
      o.stdin_offset = static_cast<off_t>(c.offset);
    }
    Result r = run(program(c.program), args, o);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::to_string(c.want) + "\n");
  }
}

}  // namespace
}  // namespace counterstest
