// The line cursor: over bytes that its source hands out in pieces of any
// size, every way of taking lines (run, piece, line, lines, wholelines and
// skip, appendlines)
// gives the same lines, the last one given its "\n" once, and the source is
// not asked again after its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "linecases.h"
#include "library/linecursor.h"

namespace {

// The bytes of a string, at most piece at a time, each piece copied to a
// buffer of its own that is overwritten by the next, as a block would be.
class PieceSource {
 public:
  PieceSource(std::string bytes, std::size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}
  std::span<const unsigned char> more() {
    EXPECT_FALSE(ended_) << "asked again after the end";
    std::size_t k = std::min(piece_, bytes_.size() - at_);
    block_.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                  bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + k));
    at_ += k;
    ended_ = k == 0;
    return block_;
  }

 private:
  std::string bytes_;
  std::size_t piece_;
  std::size_t at_ = 0;
  bool ended_ = false;
  std::vector<unsigned char> block_;
};

std::string text(std::span<const unsigned char> bytes) { return {bytes.begin(), bytes.end()}; }

// Splits what a cursor handed out in bulk into lines.
std::vector<std::string> split(const std::string& all) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < all.size();) {
    std::size_t nl = all.find('\n', at);
    std::size_t end = nl == std::string::npos ? all.size() : nl + 1;
    out.push_back(all.substr(at, end - at));
    at = end;
  }
  return out;
}

using Way = std::vector<std::string> (*)(toollib::LineCursor&, PieceSource&);

struct NamedWay {
  const char* name;
  Way way;
};

const NamedWay WAYS[] = {
    {"line",
     [](toollib::LineCursor& c, PieceSource& s) {
       std::vector<std::string> out;
       for (auto l = c.line(s); !l.empty(); l = c.line(s)) out.push_back(text(l));
       EXPECT_TRUE(c.line(s).empty()) << "it stays at the end";
       return out;
     }},
    {"lines",
     [](toollib::LineCursor& c, PieceSource& s) {
       std::string all;
       for (auto l = c.lines(s); !l.empty(); l = c.lines(s)) {
         EXPECT_EQ(l.back(), '\n') << "whole lines only";
         all += text(l);
       }
       EXPECT_TRUE(c.lines(s).empty()) << "it stays at the end";
       return split(all);
     }},
    {"run",
     [](toollib::LineCursor& c, PieceSource& s) {
       std::string all;
       for (auto r = c.run(s); !r.empty(); r = c.run(s)) all += text(r);
       EXPECT_TRUE(c.run(s).empty()) << "it stays at the end";
       return split(all);
     }},
    {"piece",
     [](toollib::LineCursor& c, PieceSource& s) {
       std::vector<std::string> out;
       std::string line;
       bool whole = false;
       for (auto p = c.piece(s, whole); !p.empty(); p = c.piece(s, whole)) {
         line += text(p);
         if (whole) out.push_back(std::exchange(line, {}));
       }
       EXPECT_EQ(line, "") << "no piece is left without its line end";
       return out;
     }},
    {"wholelines, skipped by one line and by all in turn",
     [](toollib::LineCursor& c, PieceSource& s) {
       std::vector<std::string> out;
       bool one = true;
       for (;;) {
         std::span<const unsigned char> held = c.wholelines();
         if (held.empty()) {
           auto l = c.line(s);
           if (l.empty()) break;
           out.push_back(text(l));
           continue;
         }
         EXPECT_EQ(held.back(), '\n') << "whole lines only";
         std::vector<std::string> lines = split(text(held));
         if (one) lines.resize(1);
         for (const std::string& line : lines) {
           c.skip(line.size());
           out.push_back(line);
         }
         one = !one;
       }
       return out;
     }},
    {"appendlines, two at a time",
     [](toollib::LineCursor& c, PieceSource& s) {
       std::string all;
       std::size_t lengths = 0;
       int taken = 0;
       auto two = [&](std::size_t length) {
         lengths += length;
         return ++taken % 2 != 0;
       };
       while (c.appendlines(s, all, two)) EXPECT_EQ(lengths, all.size()) << "stops after a line";
       EXPECT_EQ(lengths, all.size());
       EXPECT_FALSE(c.appendlines(s, all, two)) << "it stays at the end";
       return split(all);
     }},
};

TEST(LineCursor, EveryWayGivesTheSameLinesHoweverTheSourceCutsThem) {
  for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{4096},
                            std::size_t{1} << 17, SIZE_MAX}) {
    for (const libtest::LineCase& c : libtest::linecases(std::min(piece, std::size_t{1} << 17))) {
      for (const NamedWay& w : WAYS) {
        SCOPED_TRACE(testing::Message() << c.name << ", pieces of " << piece << ", " << w.name);
        toollib::LineCursor cursor;
        PieceSource source(c.input, piece);
        EXPECT_EQ(w.way(cursor, source), c.want);
        EXPECT_TRUE(cursor.ended());
      }
    }
  }
}

// A line inside the bytes in hand is handed out where it lies, and lines()
// hands out all those in hand at once.
TEST(LineCursor, HandsOutLinesInHandWhereTheyLie) {
  PieceSource source("one\ntwo\nthr", SIZE_MAX);
  toollib::LineCursor cursor;
  auto first = cursor.line(source);
  auto rest = cursor.lines(source);
  EXPECT_EQ(text(first), "one\n");
  EXPECT_EQ(rest.data(), first.data() + 4) << "not copied";
  EXPECT_EQ(text(rest), "two\n");
  EXPECT_EQ(text(cursor.lines(source)), "thr\n");
}

// getc's way: one byte at a time through inhand and get, fill between.
TEST(LineCursor, GivesByteByByteWhatItGivesInBulk) {
  PieceSource source("ab\ncd", 2);
  toollib::LineCursor cursor;
  std::string got;
  while (cursor.fill(source))
    while (cursor.inhand()) got.push_back(static_cast<char>(cursor.get()));
  EXPECT_EQ(got, "ab\ncd\n");
  EXPECT_FALSE(cursor.fill(source)) << "it stays at the end";
}

}  // namespace
