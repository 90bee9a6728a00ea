// The merge handing out lines in pieces: a source's lines passed on whole,
// where they would have kept the root of the heap one after another, must
// give the plain model's merge (model.h) byte for byte, equal keys in the
// model's order. Each case merges sorted runs whose equal keys differ
// beyond the key, from readers whose blocks end inside a line, from memory
// where the lines lie one after another and where they do not, and as a
// merge of merges, which carries the bound of the merge above down to the
// source.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "library/streams.h"
#include "tests/sort/model.h"
#include "tests/support/fakehost.h"
#include "tools/sort/merge.h"

namespace {

using sorttool::Key;
using sorttool::Keyed;
using Lines = std::vector<std::string>;  // a run's lines

// What pour hands out, and in how many pieces.
struct Collect {
  std::string text;
  std::size_t pieces = 0;
  void put(std::string_view bytes) {
    text += bytes;
    ++pieces;
  }
};

// Each run's lines in the order of the model's key, equal keys as given.
std::vector<Lines> sortedruns(std::vector<Lines> runs, const sorttest::Model& model) {
  for (Lines& run : runs)
    std::stable_sort(run.begin(), run.end(),
                     [&](const std::string& a, const std::string& b) { return model.keycmp(a, b) < 0; });
  return runs;
}

// n lines numbered first, first + step, ... in five digits, each with a
// tail that names its run and its place.
Lines numbered(int first, int step, int n, char run) {
  Lines lines;
  for (int k = 0; k < n; ++k) {
    std::string number = std::to_string(first + k * step);
    lines.push_back(std::string(5 - number.size(), '0') + number + " run " + run + " line " + std::to_string(k) + "\n");
  }
  return lines;
}

// n lines of the given keys in turn, in runs of the same key, each with a
// tail that names its run and its place.
Lines tied(const std::vector<std::string>& keys, int n, char run) {
  Lines lines;
  for (int k = 0; k < n; ++k)
    lines.push_back(keys[static_cast<std::size_t>(k) * keys.size() / static_cast<std::size_t>(n)] + run +
                    std::to_string(k) + "\n");
  return lines;
}

struct Case {
  const char* name;
  int startpos, endpos;
  std::vector<Lines> runs;
  bool passes;  // some lines stay at the root long enough to go in one piece
};

std::vector<Case> cases() {
  return {
      {"runs apart, in no order of their own", 1, 5,
       {numbered(300, 1, 40, 'a'), numbered(100, 2, 40, 'b'), numbered(500, 3, 40, 'c'), numbered(0, 1, 40, 'd'),
        numbered(200, 1, 40, 'e')},
       true},
      {"equal keys in every run, tails that differ", 1, 1,
       {tied({"a", "b", "c"}, 30, '1'), tied({"a", "b", "c"}, 30, '2'), tied({"a", "c"}, 20, '3'),
        tied({"b"}, 12, '4'), tied({"a", "b", "c"}, 30, '5')},
       true},
      {"the last line a source holds equal to the next source's key", 1, 2,
       {{"aa1\n", "aa2\n", "aa3\n", "aa4\n", "aa5\n", "aa6\n", "ab1\n"}, {"ab2\n", "ab3\n", "ac1\n"},
        {"ab4\n", "ac2\n", "ad1\n", "ad2\n", "ad3\n", "ad4\n", "ad5\n", "ad6\n"}},
       true},
      {"runs that overlap in part", 1, 5,
       {numbered(0, 2, 60, 'a'), numbered(60, 2, 60, 'b'), numbered(100, 1, 60, 'c')}, true},
      // Merged as a merge of merges, the first two runs under one: the first
      // run's lines would keep the root of that merge up to the second's,
      // but the third run's, under the other merge, come between.
      {"a run that spans another merge's", 1, 5, {numbered(0, 1, 100, 'a'), numbered(500, 1, 10, 'b'),
                                                  numbered(50, 1, 10, 'c')},
       true},
      {"lines that alternate between the runs", 1, 5,
       {numbered(0, 3, 50, 'a'), numbered(1, 3, 50, 'b'), numbered(2, 3, 50, 'c')}, false},
      {"empty keys beside others", 5, 6,
       {{"a\n", "bb\n", "ccc\n", "dddd1\n", "dddd2\n", "eeeeee\n"}, {"x\n", "yyyy1\n", "yyyy2\n", "yyyy3\n"},
        {"p\n", "q\n", "r\n", "s\n", "t\n", "u\n", "v\n", "w\n"}},
       true},
      {"NUL sorts after every other byte", 1, 2,
       {{std::string("a\xff", 2) + "1\n", std::string("a\0", 2) + "1\n", std::string("a\0", 2) + "2\n"},
        {std::string("a\xff", 2) + "2\n", std::string("b\0", 2) + "\n"}},
       false},
      {"one run, and an empty one", 1, 100, {numbered(0, 1, 30, 'a'), {}}, true},
  };
}

// The runs in files of a fake host, read through blocks of block bytes.
class Readers {
 public:
  Readers(const std::vector<Lines>& runs, Key key, std::size_t block) {
    for (std::size_t r = 0; r < runs.size(); ++r) {
      std::string name = "run" + std::to_string(r);
      std::string& text = host_.files[name];
      for (const std::string& line : runs[r]) text += line;
      files_.push_back(std::make_unique<toollib::LineReader>(host_.openread(name), block));
      sources_.push_back({key, files_.back().get()});
    }
  }
  std::span<sorttool::ReaderSource> sources() { return sources_; }

 private:
  testsupport::FakeHost host_;
  std::vector<std::unique_ptr<toollib::LineReader>> files_;
  std::vector<sorttool::ReaderSource> sources_;
};

// The runs in memory with their prefixes: each run's lines one after
// another in a text of its own, or, scattered, each line in a string of its
// own.
class Memory {
 public:
  Memory(const std::vector<Lines>& runs, Key key, bool joined) {
    for (const Lines& run : runs) {
      texts_.emplace_back();
      for (const std::string& line : run) {
        if (!joined) texts_.emplace_back();
        texts_.back() += line;
      }
    }
    // The texts no longer move: the views into them stay valid.
    std::size_t text = 0;
    for (const Lines& run : runs) {
      std::size_t at = 0;
      tables_.emplace_back();
      for (const std::string& line : run) {
        if (!joined) {
          ++text;
          at = 0;
        }
        std::string_view view(texts_[text].data() + at, line.size());
        tables_.back().push_back({view, sorttool::keyprefix(key, view)});
        at += line.size();
      }
      ++text;
    }
    for (const auto& table : tables_) sources_.emplace_back(table);
  }
  std::span<sorttool::MemorySource> sources() { return sources_; }

 private:
  std::vector<std::string> texts_;
  std::vector<std::vector<Keyed>> tables_;
  std::vector<sorttool::MemorySource> sources_;
};

std::string join(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

TEST(MergePieces, GiveThePlainModelsMerge) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    sorttest::Model model(c.startpos, c.endpos);
    Key key{static_cast<std::size_t>(c.startpos), static_cast<std::size_t>(c.endpos)};
    std::vector<Lines> runs = sortedruns(c.runs, model);
    std::string want = join(model.merge(runs));
    std::size_t lines = 0;
    for (const Lines& run : runs) lines += run.size();

    // Blocks of 5 bytes end inside nearly every line; 4096 hold each run.
    for (std::size_t block : {std::size_t{5}, std::size_t{24}, std::size_t{4096}}) {
      SCOPED_TRACE(testing::Message() << "readers, blocks of " << block);
      Readers readers(runs, key, block);
      Collect out;
      sorttool::mergeruns(key, readers.sources(), out);
      EXPECT_TRUE(out.text == want);
      if (c.passes && block == 4096) {
        EXPECT_LT(out.pieces, lines) << "some lines went in one piece";
      }
    }
    for (bool joined : {true, false}) {
      SCOPED_TRACE(joined ? "memory, lines one after another" : "memory, lines apart");
      Memory memory(runs, key, joined);
      Collect out;
      sorttool::mergeruns(key, memory.sources(), out);
      EXPECT_TRUE(out.text == want);
      if (c.passes && joined) {
        EXPECT_LT(out.pieces, lines) << "some lines went in one piece";
      }
      if (!joined) {
        EXPECT_EQ(out.pieces, lines) << "lines apart go one at a time";
      }
    }
    {
      // The older runs merged under one merge, the newer under another, and
      // those two merged: against the model's merge of its two merges.
      SCOPED_TRACE("a merge of merges");
      auto half = static_cast<std::ptrdiff_t>((runs.size() + 1) / 2);
      std::vector<Lines> older(runs.begin(), runs.begin() + half);
      std::vector<Lines> newer(runs.begin() + half, runs.end());
      Readers first(older, key, 4096);
      Readers second(newer, key, 4096);
      using Inner = sorttool::Merger<sorttool::ReaderSource>;
      std::vector<Inner> inner{Inner(key, first.sources()), Inner(key, second.sources())};
      Collect out;
      sorttool::mergeruns(key, std::span<Inner>(inner), out);
      EXPECT_TRUE(out.text == join(model.merge({model.merge(older), model.merge(newer)})));
      if (c.passes) {
        EXPECT_LT(out.pieces, lines) << "some lines went in one piece";
      }
    }
  }
}

// The lines not above a bound, found by halving, for key 1..1 over lines
// of keys a, a, b, b, c: equal keys included, whatever the tails.
TEST(MergePieces, TakeTheLinesNotAboveTheBound) {
  const std::string lines = "a1\na22\nb1\nb2\nc333\n";
  struct Bound {
    const char* line;
    std::size_t want;  // bytes
  };
  const Bound bounds[] = {
      {"0\n", 0}, {"a\n", 7}, {"a9\n", 7}, {"b0\n", 13}, {"bb\n", 13}, {"c\n", 18}, {"d\n", 18},
  };
  for (const Bound& b : bounds) {
    SCOPED_TRACE(b.line);
    Keyed bound{b.line, sorttool::keyprefix({1, 1}, b.line)};
    EXPECT_EQ(sorttool::notabove({1, 1}, lines, bound), b.want);
  }
  Keyed empty{"\n", sorttool::keyprefix({1, 2}, "\n")};
  EXPECT_EQ(sorttool::notabove({1, 2}, "\n\nx\n", empty), 2u) << "empty lines, the key their line end";
  EXPECT_EQ(sorttool::notabove({1, 2}, "", empty), 0u);
}

}  // namespace
