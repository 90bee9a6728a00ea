// lineends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <string>

#include "library/utils.h"

namespace {

std::int64_t lineends(const std::string& s, std::size_t from = 0) {
  auto p = reinterpret_cast<const unsigned char*>(s.data());
  return toollib::lineends(std::span<const unsigned char>(p + from, s.size() - from));
}

// Runs that are nothing but line ends fill every lane counter to the top
// and past it: 64 lanes of at most 255 rounds each hold 16320 bytes.
TEST(Lineends, CountsPastTheLaneCountersCapacity) {
  for (std::size_t n : {0, 1, 63, 64, 65, 16320, 16321, 16383, 16384, 40000})
    EXPECT_EQ(lineends(std::string(n, '\n')), static_cast<std::int64_t>(n)) << n;
}

// Random bytes, every value among them (NUL, 255, the carriage return), at
// every start offset within a vector and lengths on both sides of a lane
// block, against the plain count.
TEST(Lineends, AgreesWithThePlainCountOnRandomBytes) {
  std::mt19937 rng(7);
  std::string text(70000, '\0');
  for (char& c : text) c = static_cast<char>(rng() % 4 == 0 ? '\n' : rng() % 256);
  for (std::size_t from = 0; from < 17; ++from)
    EXPECT_EQ(lineends(text, from), std::count(text.begin() + from, text.end(), '\n')) << from;
  for (std::size_t n : {0, 5, 64, 127, 129, 16320, 16400})
    EXPECT_EQ(lineends(text.substr(3, n)),
              std::count(text.begin() + 3, text.begin() + 3 + n, '\n'));
}

TEST(Lineends, FindsNoneInTextWithoutThem) {
  EXPECT_EQ(lineends(std::string(20000, 'a')), 0);
  EXPECT_EQ(lineends(std::string(100, '\r')), 0);
}

}  // namespace
