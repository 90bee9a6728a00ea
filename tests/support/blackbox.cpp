/*
 * Runs a described command in a new temporary directory and compares both output streams and the
 * exit status with what the case wants. checkall adds a trace for each case and passes it to
 * check. good and refused build cases; expect_one_line_naming is for callers that hold just an
 * error text.
 */
#include "tests/support/blackbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "tests/support/run.h"

namespace testsupport {

void check(const Case& c) {
  testsupport::TempDir dir;
  testsupport::Result r =
      testsupport::run(testsupport::program(c.program), c.args, c.input, dir.path());
  // npos replaces visible's default limit of 60, so a difference after byte 60 still fails the
  // comparison.
  EXPECT_EQ(visible(r.out, std::string::npos), visible(c.want_out, std::string::npos)) << "stdout";
  EXPECT_EQ(visible(r.err, std::string::npos), visible(c.want_err, std::string::npos)) << "stderr";
  EXPECT_EQ(r.status, c.want_status) << "exit status";
}

void checkall(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + ": " + describe(c));
    check(c);
  }
}

std::string visible(const std::string& bytes, std::size_t limit) {
  std::string shown;
  std::size_t n = std::min(bytes.size(), limit);
  for (std::size_t i = 0; i < n; ++i) {
    // A plain char may be negative: byte 0x90 would then be formatted from a sign-extended int
    // instead of giving \x90.
    auto b = static_cast<unsigned char>(bytes[i]);
    // Doubling the backslash keeps the result unambiguous: a newline byte shows as \n, a typed
    // backslash and n as \\n.
    if (b == '\\') {
      shown += "\\\\";
    } else if (b == '\n') {
      shown += "\\n";
    } else if (b == '\t') {
      shown += "\\t";
    } else if (b >= 32 && b < 127) {
      shown += static_cast<char>(b);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      shown += hex;
    }
  }
  if (n < bytes.size()) shown += "... (" + std::to_string(bytes.size()) + " bytes)";
  return shown;
}

std::string describe(const Case& c) {
  std::string d = c.program;
  constexpr std::size_t shown = 8;
  // Ten arguments show the first eight, then "... (10 arguments)".
  for (std::size_t i = 0; i < c.args.size() && i < shown; ++i) d += " [" + visible(c.args[i]) + "]";
  if (c.args.size() > shown) d += " ... (" + std::to_string(c.args.size()) + " arguments)";
  return d + " < \"" + visible(c.input) + "\"";
}

std::string repeat(const std::string& text, std::size_t n) {
  std::string all;
  all.reserve(text.size() * n);
  for (std::size_t i = 0; i < n; ++i) all += text;
  return all;
}

Case good(std::string name, std::string program, std::vector<std::string> args, std::string input,
          std::string want_out) {
  return Case{std::move(name),
              std::move(program),
              std::move(args),
              std::move(input),
              std::move(want_out),
              "",
              0};
}

Case refused(std::string name, std::string program, std::vector<std::string> args,
             const std::string& message) {
  return Case{
      std::move(name), std::move(program), std::move(args), "some input\n", "", line(message), 1};
}

void expect_one_line_naming(const std::string& err, const std::string& reason) {
  // Needed before the next check: on an empty text both find and size() - 1 give npos, and the
  // comparison would pass.
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  const std::string tail = ": " + reason + "\n";
  // Strictly greater, so that some name stands before the tail; it also keeps the subtraction
  // below from wrapping.
  ASSERT_GT(err.size(), tail.size()) << err;
  EXPECT_EQ(err.substr(err.size() - tail.size()), tail) << err;
}

}  // namespace testsupport
