// The output of a search on several threads: the pieces of the input are
// searched in any order and written in theirs.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace findtool {

// Bytes of one's own that grow on demand and keep their room. Unlike a
// vector's, what they grow by is not filled first, and they start on a
// cache line.
class Room {
 public:
  static constexpr std::size_t ALIGN = 64;
  unsigned char* data() { return bytes_.get(); }
  std::size_t size() const { return size_; }
  // Room for at least n bytes, the first size() kept.
  unsigned char* reserve(std::size_t n);
  void resize(std::size_t n) { size_ = n; }  // n within the room reserved
  void append(const unsigned char* first, const unsigned char* last);

 private:
  struct Free {
    void operator()(unsigned char* p) const { ::operator delete[](p, std::align_val_t{ALIGN}); }
  };
  std::unique_ptr<unsigned char[], Free> bytes_;
  std::size_t room_ = 0;
  std::size_t size_ = 0;
};

// One piece of the input and its matches until they are written.
struct Piece {
  std::uint64_t k = 0;      // its place among the pieces
  Room input;               // its lines, when its reader hands them over
  // Its room for matching lines not yet written, blocks of the relay's
  // pool, and the bytes they hold, as they are to be written.
  std::vector<unsigned char*> blocks;
  std::size_t held = 0;
  bool waited = false;      // its thread waited for it to start
  std::int64_t lines = 0;   // lines of the piece
  std::int64_t base = 0;    // lines before it
  std::uint64_t after = 0;  // of a regular file: the offset after its last line
  bool writing = false;     // it has its turn and writes its lines itself
};

// Hands out the pieces and writes their matches in order. Its jobs, all
// under one mutex: it numbers the pieces as they are started (start), finds
// the lines before each from the lines each holds (counted, based), keeps
// the matches of a piece searched before its turn and writes them in turn
// (put, finish), lends the pieces room for them from one pool, queues the pieces a reader hands over (hand, take, close),
// and stops the search at the first failure (fail, last).
//
// Each piece tells its lines as soon as it has them, so that the lines
// before a piece are known by the time its searcher has found matches to
// number; the searcher then numbers and writes out its matches itself. A
// piece searched before its turn keeps them until the pieces before it are
// written; one whose matches fill its room waits for its turn and writes the
// rest itself. A piece is started with the whole of its room, lent from one
// pool of blocks, and once searched it gives back the blocks its matches do
// not fill: so a thread never waits for room while it searches, and the
// pool bounds the bytes kept, not the pieces that keep them. There are only
// so many pieces and blocks, and no piece is started more than a window
// ahead of the turn: a thread that wants one while none may start waits,
// and memory stays bounded. A piece that keeps nothing to write is spare
// again, its blocks free, as soon as it is searched.
//
// Standard output is written by one thread at a time, the one that has the
// turn (writing_); the turn is handed over under the mutex, which orders one
// writer's writes before the next one's.
//
// Why it cannot deadlock. The mutex is the only lock, and it is never held
// while a thread writes, reads, searches or counts. A thread waits for one
// of four things, each of which some other thread brings about without
// waiting for the waiter:
// - start: a spare piece within the window and the blocks of its room.
//   Every piece not spare and every block not free is being searched, queued
//   to be, or waits in the ring for its turn; the turn moves as soon as the
//   piece at the turn is searched (below), which makes the window move and,
//   for the pieces written, spare ones and free blocks. The pool holds at
//   least one piece's room, so that once every piece is written one starts.
// - based: the lines of the pieces before its own. Each of them was started
//   before it and is counted first thing by its searcher, before any wait
//   (a queued one is taken before the waiter's, which was queued after it);
//   a waiting thread counts those it can itself meanwhile.
// - put: its own turn, with no one else writing, or its piece superseded.
//   The piece at the turn waits for nothing but a writer, and a writer
//   waits for nothing: so the piece at the turn is always searched and
//   written, and the turn comes to every piece in order. A thread that
//   takes over the piece at the turn (start) has the turn and is the
//   writer: it counts the piece itself, every piece before it is written,
//   so it waits for nothing either; the piece's own thread then waits for
//   nothing more, as its piece is superseded.
// - take: a piece handed over, or the close that the reader always calls,
//   even when it fails; while the reader waits for a spare piece it
//   searches those queued itself, so none waits on threads that never
//   started.
// Every wait thus waits on a piece of a lower number, or on a thread that
// does not wait, and no chain of waits can close on itself. A stop (a
// failure, or the last piece found) wakes every waiter, and every wait ends
// at it. Each kind of waiting has its own condition, and a thread is woken
// only for what it waits for.
class Relay {
 public:
  // All pieces, the pool of room for their matches (pool bytes, room for
  // held bytes of one piece at least) and their rooms for input (when a
  // reader hands the pieces over) are made here, so that the threads take no
  // memory but their own. A piece keeps at most held bytes of matches, and
  // no piece is started more than window places after the first not yet
  // written.
  Relay(std::size_t pieces, std::size_t window, std::size_t held, std::size_t pool,
        std::size_t input = 0);
  // Bytes of a block of the pool when a piece keeps held bytes: a piece's
  // room is four blocks or more, so that what it does not fill goes back.
  static std::size_t blocksize(std::size_t held);

  // The next piece, numbered in the order asked for; nullptr once no more
  // are wanted. While none may start, help is given the pieces handed
  // over, one at a time, to search (when it is set); and when the piece at
  // the turn has been searched for long by a thread that writes nothing, the
  // calling thread takes the turn and searches that piece again itself with
  // again (when it is set), in own: that thread may be held up for long,
  // and searching a stretch again costs less than waiting for it.
  using Help = std::function<void(std::unique_ptr<Piece>)>;
  using Again = std::function<void(Piece&)>;
  std::unique_ptr<Piece> start(const Help& help = {}, Piece* own = nullptr,
                               const Again& again = {});
  // The lines of piece k, when the calling thread can count them for the
  // thread that searches it; -1 when it cannot.
  using Counter = std::function<std::int64_t(std::uint64_t)>;
  // Piece p holds p.lines lines (unless a helper counted them first: they
  // are the same).
  void counted(const Piece& p);
  // Waits until the lines before piece p are known and sets p.base to
  // them; false when p is no longer wanted (a piece before it was the last,
  // or failed). While it waits, it counts (with count, when set) the pieces
  // before p not yet counted that no other thread counts.
  bool based(Piece& p, const Counter& count = {});
  // Writes or keeps matching line [first, last), number n, of piece p, once
  // p is based; false when p is no longer wanted.
  bool put(Piece& p, std::int64_t n, const unsigned char* first, const unsigned char* last);
  // Piece p is searched: writes what can be written.
  void finish(std::unique_ptr<Piece> p);
  // No piece after the k-th is wanted.
  void last(std::uint64_t k);
  // Searching or writing piece p failed: neither it nor any after it is
  // written, and rethrow gives what it threw.
  void fail(std::unique_ptr<Piece> p, std::exception_ptr e);

  // A reader hands a piece over to be searched by whoever takes it.
  void hand(std::unique_ptr<Piece> p);
  // The next piece handed over; nullptr once close was called and none is left.
  std::unique_ptr<Piece> take();
  void close();

  // Once every thread is done: the lines of the pieces written, where the
  // last of them ends, and the first failure, thrown.
  std::int64_t lines() const { return lines_; }
  std::uint64_t after() const { return after_; }
  void rethrow() const;

 private:
  using Lock = std::unique_lock<std::mutex>;
  // A piece searched before its turn: its lines and where they end, and the
  // piece itself while it holds matches to write.
  struct Done {
    bool done = false;
    std::int64_t lines = 0;
    std::uint64_t after = 0;
    std::unique_ptr<Piece> piece;
  };
  // Where piece k's entries lie in ring_, counts_ and bases_.
  std::size_t slot(std::uint64_t k) const { return static_cast<std::size_t>(k % ring_.size()); }
  void drain(Lock& lock);
  void record(std::uint64_t k, std::int64_t lines);
  bool superseded(std::uint64_t k) const { return k < turn_ || k == again_; }
  bool heldup() const;
  void searchagain(Lock& lock, Piece& own, const Again& again);
  void written(std::int64_t lines, std::uint64_t after);
  void recycle(std::unique_ptr<Piece> p);
  void stop(std::uint64_t k);
  void ordered();
  bool writeheld(Piece& p);
  void keep(Piece& p, const void* bytes, std::size_t n) const;
  void giveback(Piece& p, std::size_t keep);
  bool startable() const;
  void spared();
  template <class Put>
  bool write(Put put);

  std::mutex mutex_;
  std::condition_variable spared_;   // a piece may start, or none is wanted
  int starting_ = 0;                 // threads waiting for spared_
  std::condition_variable handed_;   // a piece is handed over, or none will be
  std::condition_variable ordered_;  // a base is known, the turn has moved, or a piece is unwanted
  int waiting_ = 0;                  // threads waiting for ordered_
  std::vector<Done> ring_;  // pieces searched before their turn, at k % window
  // The lines of the pieces counted ahead of the first whose base is not
  // known (-1 for one not counted yet), and the bases found, at k % size.
  std::vector<std::int64_t> counts_;
  std::vector<std::int64_t> bases_;
  std::vector<char> helped_;   // a waiting thread counts the piece, or could not
  std::uint64_t based_ = 0;    // pieces whose base is known
  std::int64_t nextbase_ = 0;  // the base of the next of them
  std::vector<std::unique_ptr<Piece>> spare_;
  std::size_t held_;
  std::size_t blocksize_;  // bytes of a block of the pool
  std::size_t perpiece_;   // blocks of a piece's room: held_ bytes
  Room pool_;
  std::vector<unsigned char*> free_;  // the blocks of the pool not lent
  // Handed over, not yet taken: count_ of them from head_ on, round the ring.
  std::vector<std::unique_ptr<Piece>> queue_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  bool closed_ = false;
  std::uint64_t next_ = 0;           // the number of the next piece started
  std::uint64_t turn_ = 0;           // the piece to be written next
  std::uint64_t stop_ = UINT64_MAX;  // the first piece not wanted
  bool writing_ = false;             // a thread writes
  std::uint64_t again_ = UINT64_MAX;  // the piece at the turn, taken over by another thread
  std::int64_t lines_ = 0;           // lines of the pieces written
  std::uint64_t after_ = 0;
  std::exception_ptr failure_;
  std::uint64_t failedat_ = UINT64_MAX;
  std::exception_ptr broken_;  // what writing threw, set by the writer
};

}  // namespace findtool
