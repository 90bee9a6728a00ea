// nargs before initio: 0. Alone in its executable, so that no
// earlier test in the same process has run initio.
#include <gtest/gtest.h>

#include "library/cmdline.h"

namespace {

TEST(Nargs, IsZeroBeforeInitio) { EXPECT_EQ(toollib::nargs(), 0); }

}  // namespace
