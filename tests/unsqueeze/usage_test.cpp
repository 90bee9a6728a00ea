// The usage screen's text: plain text, and the bullets.
#include "unsqueeze/usage.h"

#include <gtest/gtest.h>

namespace detamp {
namespace {

TEST(UsageText, HasFiveBulletsInUtf8AndSixteenTexts) {
  std::string s = usage_text();
  EXPECT_TRUE(s.starts_with("DETAMP command syntax:"));
  EXPECT_EQ(s.find('\x1b'), std::string::npos);  // clearing the screen is the host's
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
