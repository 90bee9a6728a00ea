#include "tools/sort/failures.h"

#include "library/files.h"
#include "library/streams.h"
#include "tools/sort/runfiles.h"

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

void Failures::note(Failure::Kind kind, std::int64_t run, const char* text) noexcept {
  Failure failure{kind, run, {}};
  try {
    failure.reason = text;
  } catch (const std::bad_alloc&) {
    failure.kind = Failure::MEMORY;
  }
  note(std::move(failure));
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

}  // namespace sorttool
