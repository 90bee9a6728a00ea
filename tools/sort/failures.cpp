#include "library/host.h"
#include "library/streams.h"
#include "tools/sort/sort.h"

namespace sorttool {

void Failures::note(std::int64_t order, std::string message, bool hostfailure) {
  std::lock_guard<std::mutex> hold(lock_);
  if (any_ && order_ <= order) return;
  any_ = true;
  order_ = order;
  message_ = std::move(message);
  host_ = hostfailure;
}

bool Failures::any() const {
  std::lock_guard<std::mutex> hold(lock_);
  return any_;
}

void Failures::raise() const {
  std::lock_guard<std::mutex> hold(lock_);
  if (!any_) return;
  if (host_) throw toollib::HostError(message_);
  toollib::error(message_);
}

}  // namespace sorttool
