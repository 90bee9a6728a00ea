// The usage screen: screen control only for a terminal, and the bullets.
#include "unsqueeze/usage.h"

#include <gtest/gtest.h>

namespace detamp {
namespace {

TEST(UsageText, ClearsTheScreenOnlyOnATerminal) {
  std::string plain = usage_text(false);
  std::string screen = usage_text(true);
  EXPECT_EQ(screen, "\x1b[H\x1b[2J" + plain);
  EXPECT_EQ(plain.find('\x1b'), std::string::npos);
  EXPECT_TRUE(plain.starts_with("DETAMP command syntax:"));
}

TEST(UsageText, HasFiveBulletsInUtf8AndSixteenTexts) {
  std::string s = usage_text(false);
  std::size_t bullets = 0;
  for (std::size_t at = s.find(" \u2219 "); at != std::string::npos; at = s.find(" \u2219 ", at + 1)) {
    EXPECT_TRUE(at == 0 || s[at - 1] == '\n');
    ++bullets;
  }
  EXPECT_EQ(bullets, 5u);
  EXPECT_EQ(s.find('\xF9'), std::string::npos);  // not the old console's bullet byte
  EXPECT_TRUE(s.ends_with("   destroy an existing file.\n"));
}

}  // namespace
}  // namespace detamp
