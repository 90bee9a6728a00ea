#include "tools/find/search.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <new>

#include "library/streams.h"
#include "tools/find/relay.h"

namespace findtool {

namespace {

using toollib::RegularFile;

constexpr unsigned char NEWLINE = '\n';
// Bytes a stretch's last line is first read on by when it runs past the
// stretch; twice as many each further time.
constexpr std::size_t LINE_READ = 1 << 12;

const unsigned char* lastlineend(const unsigned char* first, const unsigned char* last) {
  auto r = std::find(std::make_reverse_iterator(last), std::make_reverse_iterator(first), NEWLINE);
  return r.base();  // first when there is none
}

// Writes the matching lines of [first, last) as they are found, numbering
// them on from n; leaves n at the number of the last line.
void putmatches(Searcher& searcher, const unsigned char* first, const unsigned char* last,
                std::int64_t& n) {
  eachmatch(searcher, first, last, n,
            [](std::int64_t m, const unsigned char* start, const unsigned char* end) {
              putmatch(m, start, end);
              return true;
            });
  n += toollib::lineends({first, last});
}

// Reads n bytes of file from offset at into buf; fewer only at its end.
std::size_t readfully(const RegularFile& file, std::uint64_t at, unsigned char* buf, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    std::size_t k = file.readat(at + got, buf + got, n - got);
    if (k == 0) break;
    got += k;
  }
  return got;
}

// A match found before the lines before its piece are known.
struct Found {
  std::int64_t n;  // its number within the piece
  const unsigned char* start;
  const unsigned char* end;
};
// Matches a piece finds before it waits for the lines before it.
constexpr std::size_t EARLY = 64;

// What a thread searches with, of its own: all of it is made before the
// thread starts, its cache's room taken.
struct Searching {
  Searching(const Searcher& s, std::size_t length, std::size_t counting) : searcher(s) {
    searcher.reserve();
    room.reserve(length);
    scratch.reserve(counting);
    early.reserve(EARLY);
  }
  Searcher searcher;
  Room room;                 // a stretch read
  Room scratch;              // another's stretch read to count its lines
  Piece again;               // another's stretch searched again, without room of its own
  std::vector<Found> early;  // never more than EARLY
};
using Searchings = std::vector<std::unique_ptr<Searching>>;

// The means of searching of up to n threads, each with room for length
// bytes read and counting bytes counted: as many as there is memory for.
// When it runs out, the last one made is given back too, so that what the
// run allocates next has room.
Searchings own(const Searcher& searcher, std::size_t length, std::size_t counting,
               std::size_t n) {
  Searchings all;
  try {
    all.reserve(n);
    while (all.size() < n) all.push_back(std::make_unique<Searching>(searcher, length, counting));
  } catch (const std::bad_alloc&) {
    if (!all.empty()) all.pop_back();
  }
  return all;
}

// Runs work(s) on a thread for each of searchings, the calling thread's the
// first; what a thread's searcher may still allocate is held for it while
// the threads start.
template <class Work>
void onsearchings(Searchings& searchings, Work work) {
  toollib::onthreads(static_cast<unsigned>(searchings.size()), Searcher::entryroom(),
                     [&](unsigned k) { work(*searchings[k]); });
}

// Counts the lines [first, last) of piece p for the relay, then searches
// them. The first matches are kept aside until the lines before the piece
// are known, which by then they almost always are; a piece without matches
// need not know them; while a piece waits for them, its thread counts the
// pieces before it whose threads are held up (with count, when set).
void searchpiece(Searching& s, Relay& relay, Piece& p, const unsigned char* first,
                 const unsigned char* last, const Relay::Counter& count = {}) {
  p.lines = toollib::lineends({first, last});
  relay.counted(p);
  s.early.clear();
  bool based = false;
  auto numbered = [&] {
    if (!relay.based(p, count)) return false;
    based = true;
    for (const Found& f : s.early)
      if (!relay.put(p, p.base + f.n, f.start, f.end)) return false;
    return true;
  };
  std::int64_t n = 0;
  const unsigned char* from = first;
  bool whole = eachmatch(s.searcher, from, last, n,
                         [&](std::int64_t m, const unsigned char* start, const unsigned char* end) {
                           if (!based && s.early.size() < EARLY) {
                             s.early.push_back({m, start, end});
                             return true;
                           }
                           return (based || numbered()) && relay.put(p, p.base + m, start, end);
                         });
  if (whole && !based && !s.early.empty()) numbered();
}

// The part of a regular file from begin to the size it claims, in stretches
// of equal length. Stretch k holds the lines that start in its bytes: the
// first begins after the first line end at or after the byte before it, and
// the last runs on past it to its line end.
struct Stretches {
  const RegularFile& file;
  std::uint64_t begin;
  std::uint64_t end;
  std::size_t length;

  std::uint64_t count() const { return (end - begin + length - 1) / length; }
};

// Bytes a helper reads at a time to count a stretch's lines.
constexpr std::size_t COUNT_READ = 1 << 14;

// The lines of stretch k as searchstretch counts them, read into scratch
// (COUNT_READ bytes); -1 when they cannot be told apart from the bytes
// before the stretch's end: for the last stretch, and where the file ends
// early or a read fails. They are the lines that start in its bytes: one at
// its first byte for the first stretch, and one after each line end from
// the byte before it to the byte before its last. Each of them ends, as
// the line end at or after that last byte shows.
std::int64_t countstretch(const Stretches& st, unsigned char* scratch, std::uint64_t k) {
  if (k + 1 >= st.count()) return -1;
  const std::uint64_t a = st.begin + k * st.length;
  const std::uint64_t b = a + st.length;
  std::int64_t lines = k == 0 ? 1 : 0;
  try {
    for (std::uint64_t at = k == 0 ? a : a - 1; at < b - 1;) {
      auto want = static_cast<std::size_t>(std::min<std::uint64_t>(b - 1 - at, COUNT_READ));
      if (readfully(st.file, at, scratch, want) != want) return -1;
      lines += toollib::lineends({scratch, want});
      at += want;
    }
    std::size_t got = readfully(st.file, b - 1, scratch, COUNT_READ);
    if (std::memchr(scratch, NEWLINE, got) == nullptr) return -1;
  } catch (...) {
    return -1;  // the stretch's own searcher meets the failure, in its turn
  }
  return lines;
}

// Reads stretch p.k into room and searches its lines. Where the file ends
// (earlier than it claimed, when it was cut meanwhile) the stretch is the
// last one searched, and its last line, when it has no line end, is left
// to be read on after the stretches.
void searchstretch(const Stretches& st, Searching& s, Relay& relay, Piece& p) {
  const std::uint64_t a = st.begin + p.k * st.length;
  const std::uint64_t b = std::min<std::uint64_t>(a + st.length, st.end);
  const std::uint64_t from = p.k == 0 ? a : a - 1;  // the byte before says whether a line starts at a
  // The bytes lie in the room as in the file, relative to a cache line: the
  // system copies several times slower between offsets that are not.
  const auto skew = static_cast<std::size_t>(from % Room::ALIGN);
  auto want = static_cast<std::size_t>(b - from);
  std::size_t size = readfully(st.file, from, s.room.reserve(skew + want) + skew, want);
  s.room.resize(skew + size);
  bool ended = size < want;
  std::size_t start = 0;  // of the first line
  if (p.k != 0) {
    const unsigned char* data = s.room.data() + skew;
    auto nl = static_cast<const unsigned char*>(std::memchr(data, NEWLINE, size));
    start = nl == nullptr ? size : static_cast<std::size_t>(nl + 1 - data);
  }
  // A line that starts in the stretch and runs on past it is read to its end.
  for (std::size_t more = LINE_READ;
       !ended && start < size && s.room.data()[skew + size - 1] != NEWLINE; more *= 2) {
    unsigned char* to = s.room.reserve(skew + size + more) + skew + size;
    std::size_t k = readfully(st.file, from + size, to, more);
    ended = k < more;
    auto nl = static_cast<const unsigned char*>(std::memchr(to, NEWLINE, k));
    size += nl != nullptr ? static_cast<std::size_t>(nl + 1 - to) : k;
    s.room.resize(skew + size);
  }
  if (ended) relay.last(p.k);
  const unsigned char* data = s.room.data() + skew;
  const unsigned char* first = data + start;
  const unsigned char* last = lastlineend(first, data + size);
  if (first != last) p.after = from + static_cast<std::uint64_t>(last - data);
  searchpiece(s, relay, p, first, last, [&](std::uint64_t k) {
    return countstretch(st, s.scratch.data(), k);
  });
}

// Pieces for threads threads searching stretches: one being searched by
// each, and one for each block of the pool that a piece searched before its
// turn may keep.
std::size_t stretchpieces(unsigned threads, const Pieces& pieces) {
  return threads + std::min(pieces.window, pieces.pool / Relay::blocksize(pieces.held));
}

// A thread kept from a processor this long or more while it searched one
// piece shares its processor with other work: it then takes no more pieces,
// so that the search goes on with the threads that have one of their own,
// and none of its pieces holds up the output again. So does a thread that
// had to wait for its piece to start: the search has run as far ahead of
// the output as it may, the output is what it waits for, and a thread more
// would only take a processor from the output's writer and reader. Half of
// the threads stay whatever they meet: a moment's crowd of other work
// keeps every thread from a processor at once, and must not leave the
// search to one.
constexpr std::chrono::microseconds HELD_BACK{1000};

bool heldback(const toollib::ThreadClocks& before, const toollib::ThreadClocks& after) {
  return (after.wall - before.wall) - (after.ran - before.ran) >= HELD_BACK;
}

// One thread fewer searches, unless no more than stay do.
bool leave(std::atomic<unsigned>& searching, unsigned stay) {
  unsigned n = searching.load();
  while (n > stay && !searching.compare_exchange_weak(n, n - 1)) {
  }
  return n > stay;
}

// Searches the stretches on up to threads threads, and leaves standard
// input's reading after the last line they held; n is left at its number.
void searchstretches(const Searcher& proto, const Stretches& st, unsigned threads,
                     const Pieces& pieces, std::int64_t& n) {
  const std::uint64_t stretches = st.count();
  threads = static_cast<unsigned>(std::min<std::uint64_t>(threads, stretches));
  std::unique_ptr<Relay> made;
  try {
    made = std::make_unique<Relay>(stretchpieces(threads, pieces), pieces.window, pieces.held,
                                   pieces.pool);
  } catch (const std::bad_alloc&) {
    return;  // no room for the pieces: the file is searched alone
  }
  Searchings searchings = own(proto, Room::ALIGN + st.length + LINE_READ, COUNT_READ, threads);
  if (searchings.size() < 2) return;  // nor for more than one searcher
  Relay& relay = *made;
  relay.last(stretches - 1);
  const auto all = static_cast<unsigned>(searchings.size());
  std::atomic<unsigned> searching = all;
  onsearchings(searchings, [&](Searching& s) {
    auto again = [&](Piece& q) { searchstretch(st, s, relay, q); };
    while (std::unique_ptr<Piece> p = relay.start({}, &s.again, again)) {
      try {
        const toollib::ThreadClocks before = toollib::host().threadclocks();
        searchstretch(st, s, relay, *p);
        // A thread that wrote may have waited for the output's reader.
        const bool gone =
            p->waited || (!p->writing && heldback(before, toollib::host().threadclocks()));
        relay.finish(std::move(p));
        if (gone && leave(searching, all / 2)) break;
      } catch (...) {
        relay.fail(std::move(p), std::current_exception());
      }
    }
  });
  relay.rethrow();
  n = relay.lines();
  toollib::skipto(toollib::FD_STDIN, std::max(relay.after(), st.begin));
}

// Fills room with the next whole lines of standard input until it holds
// size bytes or more; false at the end of the input.
bool fillblock(Room& room, std::size_t size) {
  room.resize(0);
  while (room.size() < size) {
    std::span<const unsigned char> lines = toollib::getlinesrun(toollib::FD_STDIN);
    if (lines.empty()) return false;
    room.append(lines.data(), lines.data() + lines.size());
  }
  return true;
}

// Searches a pipe by blocks: the calling thread reads them and hands them
// to the searchers, and searches one itself while every piece is under way.
// A pipe that ends within its first block is searched alone.
void searchblocks(Searcher& searcher, unsigned threads, const Pieces& pieces, std::int64_t& n) {
  Room first;
  bool more = fillblock(first, pieces.block);
  // Every thread searches with a copy of the searcher, made while none
  // searches with it.
  Searchings searchings;
  std::unique_ptr<Relay> made;
  if (more) {
    try {
      made = std::make_unique<Relay>(threads + 2, pieces.window, pieces.held,
                                     (threads + 2) * pieces.held, 2 * pieces.block);
    } catch (const std::bad_alloc&) {
    }
    if (made) searchings = own(searcher, 0, 0, threads);
  }
  if (searchings.size() < 2) {
    // Too small for threads, or no room for them: the block is searched
    // here, and the rest of the input after it.
    searchings.clear();
    made.reset();
    putmatches(searcher, first.data(), first.data() + first.size(), n);
    return;
  }
  Relay& relay = *made;
  auto search = [&relay](Searching& s, std::unique_ptr<Piece> p) {
    try {
      searchpiece(s, relay, *p, p->input.data(), p->input.data() + p->input.size());
      relay.finish(std::move(p));
    } catch (...) {
      relay.fail(std::move(p), std::current_exception());
    }
  };
  Searching& reader = *searchings[0];
  onsearchings(searchings, [&](Searching& s) {
    if (&s != &reader) {
      while (std::unique_ptr<Piece> p = relay.take()) search(s, std::move(p));
      return;
    }
    auto help = [&](std::unique_ptr<Piece> p) { search(reader, std::move(p)); };
    std::unique_ptr<Piece> p;
    try {
      p = relay.start();
      p->input = std::move(first);
      for (;;) {
        relay.hand(std::move(p));
        if (!more) break;
        p = relay.start(help);
        if (!p) break;
        more = fillblock(p->input, pieces.block);
      }
    } catch (...) {
      relay.fail(std::move(p), std::current_exception());
    }
    relay.close();
    while (std::unique_ptr<Piece> q = relay.take()) help(std::move(q));
  });
  relay.rethrow();
  n = relay.lines();
}

}  // namespace

void putmatch(std::int64_t n, const unsigned char* start, const unsigned char* end) {
  toollib::putdec(n, NUMBER_WIDTH);
  toollib::putc(':');
  toollib::putrun({start, end}, toollib::FD_STDOUT);
}

// The whole lines in the block are searched where they lie; a line that
// runs on past the block comes gathered, on its own.
void searchalone(Searcher& searcher, std::int64_t& n) {
  for (auto lines = toollib::getlinesrun(toollib::FD_STDIN); !lines.empty();
       lines = toollib::getlinesrun(toollib::FD_STDIN))
    putmatches(searcher, lines.data(), lines.data() + lines.size(), n);
}

void search(Searcher& searcher, unsigned threads, const Pieces& pieces) {
  std::int64_t n = 0;
  if (threads > 1) {
    toollib::FileExtent extent;
    if (const RegularFile* file = toollib::stretchable(toollib::FD_STDIN, extent)) {
      Stretches st{*file, extent.offset, extent.size, pieces.stretch};
      if (st.end > st.begin && st.count() >= 2) searchstretches(searcher, st, threads, pieces, n);
    } else if (!searcher.quick()) {
      // A quick search finds the lines faster than a pipe brings them:
      // threads would add only the handing over.
      searchblocks(searcher, threads, pieces, n);
    }
  }
  searchalone(searcher, n);
}

}  // namespace findtool
