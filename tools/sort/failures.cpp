/*
 * Turns exceptions thrown inside jobs into a record that outlives them. attempt and newrun note a
 * failure and return normally, so other threads learn of it through any, and raise reports the one
 * kept. The run number noted with each failure decides which that is. jobsallowed separately
 * lowers the number of jobs when lines are long.
 */
#include <algorithm>
#include <new>

#include "library/files.h"
#include "library/host.h"
#include "library/streams.h"
#include "tools/sort/sort.h"

namespace sorttool {

namespace {

constexpr const char* MSG_NO_MEMORY = "Cannot allocate memory";

}  // namespace

void Failures::note(Failure failure) {
  std::lock_guard<std::mutex> hold(lock_);
  // The lowest run wins in whatever order threads report: 7, then 4, then 6 leaves 4. On a tie the
  // first noted stays.
  if (first_ && first_->run <= failure.run) return;
  first_ = std::move(failure);
}

bool Failures::any() const {
  std::lock_guard<std::mutex> hold(lock_);
  return first_.has_value();
}

// The library's messages for a run file that cannot be had; a host failure's
// own line, and the reason for the rest, as host failures.
void Failures::raise() const {
  std::lock_guard<std::mutex> hold(lock_);
  if (!first_) return;
  const Failure& f = *first_;
  switch (f.kind) {
    case Failure::CANNOT_CREATE:
      toollib::error(runname(f.run) + std::string(toollib::MSG_CANNOT_CREATE));
    case Failure::CANNOT_OPEN:
      toollib::error(runname(f.run) + std::string(toollib::MSG_CANNOT_OPEN));
    case Failure::HOST:
    case Failure::OTHER:
      throw toollib::HostError(f.reason);
    case Failure::MEMORY:
      throw toollib::HostError(MSG_NO_MEMORY);
  }
}

void attempt(std::int64_t run, Failures& failures, const std::function<void()>& work) {
  try {
    work();
  } catch (const toollib::HostError& e) {
    failures.note({Failure::HOST, run, e.what()});
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base, to keep its own kind.
    failures.note({Failure::MEMORY, run, {}});
  } catch (const std::exception& e) {
    failures.note({Failure::OTHER, run, e.what()});
  }
}

std::optional<toollib::BlockWriter> newrun(std::int64_t n, Failures& failures) {
  std::unique_ptr<toollib::HostFile> file;
  try {
    file = toollib::host().openwrite(runname(n));
    // Inside the try, so a failed truncation also counts as a run that cannot be created.
    file->truncate();
  } catch (const toollib::HostError&) {
    failures.note({Failure::CANNOT_CREATE, n, {}});
    return std::nullopt;
  }
  return toollib::BlockWriter(std::move(file));
}

std::size_t jobsallowed(std::size_t normal, std::size_t longest) {
  constexpr std::size_t LONG_LINE_BUDGET = std::size_t{16} << 20;
  constexpr std::size_t HELD_PER_LINE = 2 * MERGE_WIDTH;  // five lines, twice their size
  // With MERGE_WIDTH 5 and a longest line of 200000, 16777216 / 2000000 gives 8 jobs, unless
  // normal is lower. A longest of 0 is taken as 1 to avoid dividing by zero.
  std::size_t n = LONG_LINE_BUDGET / (HELD_PER_LINE * std::max<std::size_t>(longest, 1));
  return std::clamp<std::size_t>(n, 1, std::max<std::size_t>(normal, 1));
}

std::string runname(std::int64_t n) { return "stemp" + std::to_string(n); }

}  // namespace sorttool
