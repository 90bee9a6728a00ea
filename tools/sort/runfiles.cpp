/*
 * Turns a run number into an open, emptied file whose ownership passes to the returned writer.
 */
#include "tools/sort/runfiles.h"

#include <memory>

#include "library/host.h"

namespace sorttool {

std::string runname(std::int64_t n) { return "stemp" + std::to_string(n); }

std::optional<toollib::BlockWriter> newrun(std::int64_t n, Failures& failures) {
  std::unique_ptr<toollib::HostFile> file;
  try {
    file = toollib::host().openwrite(runname(n));
    // A HostError here also counts as CANNOT_CREATE; file then frees the opened HostFile on
    // return.
    file->truncate();
  } catch (const toollib::HostError&) {
    failures.note({Failure::CANNOT_CREATE, n, {}});
    return std::nullopt;
  }
  return toollib::BlockWriter(std::move(file));
}

}  // namespace sorttool
