// putrun: bytes written as they are, in order with what putc wrote, through
// blocks of any size; on a descriptor not open for writing, nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "library/streams.h"

namespace {

std::span<const unsigned char> span(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

TEST(Putrun, WritesTheBytesInOrderWithPutc) {
  using namespace std::string_literals;
  std::string big(300000, 'q');  // more than a block
  for (const std::string& run : {""s, "a\0\xff\n"s, big}) {
    testsupport::FakeHost h;
    toollib::usehost(h);
    toollib::initio();
    toollib::putc('<');
    toollib::putrun(span(run), toollib::FD_STDOUT);
    toollib::putc('>');
    toollib::flush(0);
    EXPECT_EQ(h.out, "<" + run + ">");
  }
}

TEST(Putrun, IgnoresADescriptorNotOpenForWriting) {
  testsupport::FakeHost h;
  toollib::usehost(h);
  toollib::initio();
  toollib::putrun(span("x"), toollib::FD_STDIN);
  toollib::putrun(span("x"), 11);
  toollib::flush(0);
  EXPECT_EQ(h.out, "");
}

}  // namespace
