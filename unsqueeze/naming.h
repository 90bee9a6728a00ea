// File names: split_name, upper_copy and the naming step.
//
// "/" and "\" both end a path component, and so does the ":" of a drive
// prefix, which stays in the name; whether such a name can be opened is the
// host's business. Only the last component is split, at its last dot;
// nothing is cut, so the name part and extension put back together give the
// component as typed.
#pragma once

#include <string>
#include <string_view>

namespace detamp {

struct SplitName {
  std::string path;  // up to and including the last separator
  std::string name;  // the last component up to its last dot
  std::string ext;   // after that dot
  bool dot = false;  // the last component holds a dot
};

SplitName split_name(std::string_view filespec);

// Turns "a" to "z" into "A" to "Z"; every other byte stays as it is.
std::string upper_copy(std::string_view text);

// The stored name's characters after its last ":", "\" or "/".
std::string_view last_component(std::string_view stored_name);

// The version 1 rule: such a host has no directories, so a path with a
// separator in it is refused.
bool path_allowed(std::string_view path, int host_version);

enum class Device { none, console, printer };

struct OutputName {
  std::string name;  // as shown in the report and messages
  Device device = Device::none;
};

// The naming step. `output` is the split output argument (empty for none).
// A user-typed path and name keep their case; the last component of the
// stored name, used when no name was typed, is put in upper case. A path of
// exactly "con:" or "prn:", in any case, is that device. Throws Failure when
// the stored name would be needed but its last component is empty, "." or
// "..".
OutputName name_output(const SplitName& output, std::string_view stored_name);

}  // namespace detamp
