// What stops sort, found by whichever thread met it, kept as data until the
// main thread reports the first of them in the sequential order.
#pragma once

#include <cstdint>
#include <mutex>
#include <new>
#include <optional>
#include <string>

#include "library/host.h"

namespace sorttool {

// A failure: its kind, the run it concerns (its place in the sequential
// order) and, for a host failure or another exception, the text it came
// with.
struct Failure {
  enum Kind {
    CANNOT_CREATE,  // run file run could not be created
    CANNOT_OPEN,    // run file run could not be opened
    HOST,           // a host service failed on run file run: reason is its line
    MEMORY,         // no memory was left for the work on run
    OTHER,          // another exception on the work on run: reason is its text
  };
  Kind kind;
  std::int64_t run;
  std::string reason;
};

// The failures met. Only the one first in the sequential order is kept, and
// the main thread reports it once the work before it is done.
class Failures {
 public:
  void note(Failure failure);
  // Notes a failure whose reason is text; one of memory if the text cannot
  // be copied.
  void note(Failure::Kind kind, std::int64_t run, const char* text) noexcept;
  bool any() const;
  // Reports the failure kept, if any (and then does not return): the one
  // place its text is made.
  void raise() const;

 private:
  mutable std::mutex lock_;
  std::optional<Failure> first_;
};

// Does work on run; whatever it throws becomes a failure noted under run.
// A template, so that nothing is allocated before the work is under watch.
template <class Work>
void attempt(std::int64_t run, Failures& failures, Work&& work) noexcept {
  try {
    work();
  } catch (const toollib::HostError& e) {
    failures.note(Failure::HOST, run, e.what());
  } catch (const std::bad_alloc&) {
    failures.note(Failure::MEMORY, run, "");
  } catch (const std::exception& e) {
    failures.note(Failure::OTHER, run, e.what());
  }
}

}  // namespace sorttool
