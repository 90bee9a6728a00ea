// lineends: each of its instances over the same cases, and the kernel that
// chooses between them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "library/utils.h"

namespace {

using Count = std::int64_t (*)(std::span<const unsigned char>);

struct Instance {
  const char* name;
  Count count;
  bool runs;  // this processor can run it
};

std::vector<Instance> instances() {
  return {{"portable", toollib::lineends_portable, true},
#if TOOLLIB_VECTORIZED
          {"avx2", toollib::lineends_avx2, toollib::hasavx2()},
#endif
          {"chosen", toollib::lineends, true}};
}

class Lineends : public testing::TestWithParam<Instance> {
 protected:
  void SetUp() override {
    if (!GetParam().runs) GTEST_SKIP() << "this processor has no " << GetParam().name;
  }
  std::int64_t lineends(const std::string& s, std::size_t from = 0) const {
    auto p = reinterpret_cast<const unsigned char*>(s.data());
    return GetParam().count(std::span<const unsigned char>(p + from, s.size() - from));
  }
};

// Runs that are nothing but line ends fill every lane counter to the top
// and past it: 64 lanes of at most 255 rounds each hold 16320 bytes.
TEST_P(Lineends, CountsPastTheLaneCountersCapacity) {
  for (std::size_t n : {0, 1, 63, 64, 65, 16320, 16321, 16383, 16384, 40000})
    EXPECT_EQ(lineends(std::string(n, '\n')), static_cast<std::int64_t>(n)) << n;
}

// Random bytes, every value among them (NUL, 255, the carriage return), at
// every start offset within a 32-byte vector and lengths on both sides of a lane
// block, against the plain count.
TEST_P(Lineends, AgreesWithThePlainCountOnRandomBytes) {
  std::mt19937 rng(7);
  std::string text(70000, '\0');
  for (char& c : text) c = static_cast<char>(rng() % 4 == 0 ? '\n' : rng() % 256);
  for (std::size_t from = 0; from < 33; ++from)
    EXPECT_EQ(lineends(text, from), std::count(text.begin() + from, text.end(), '\n')) << from;
  for (std::size_t n : {0, 5, 64, 127, 129, 16320, 16400})
    EXPECT_EQ(lineends(text.substr(3, n)),
              std::count(text.begin() + 3, text.begin() + 3 + n, '\n'));
}

TEST_P(Lineends, FindsNoneInTextWithoutThem) {
  EXPECT_EQ(lineends(std::string(20000, 'a')), 0);
  EXPECT_EQ(lineends(std::string(100, '\r')), 0);
}

std::string name(const testing::TestParamInfo<Instance>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Instances, Lineends, testing::ValuesIn(instances()), name);

}  // namespace
