/*
 * Splits a typed file name and picks the output name. name_output takes what split_name returns
 * and tries three sources in order: the typed name, a device path, then the stored name's last
 * component in upper case. No state is kept between calls.
 */
#include "unsqueeze/naming.h"

#include "unsqueeze/failure.h"
#include "unsqueeze/messages.h"

namespace detamp {

namespace {

bool is_separator(char c) { return c == ':' || c == '\\' || c == '/'; }

}  // namespace

SplitName split_name(std::string_view filespec) {
  SplitName s;
  std::size_t start = 0;
  // i stays one past the character looked at, so the unsigned index ends at 0 without wrapping and
  // start falls just after the separator.
  for (std::size_t i = filespec.size(); i > 0; --i) {
    if (is_separator(filespec[i - 1])) {
      start = i;
      break;
    }
  }
  s.path = filespec.substr(0, start);
  std::string_view last = filespec.substr(start);
  std::size_t dot = last.rfind('.');
  if (dot == std::string_view::npos) {
    s.name = last;
  } else {
    // "ab.c.d" gives "ab.c" and "d"; "ab." gives an empty extension, and only the dot flag lets
    // name_output put that dot back.
    s.name = last.substr(0, dot);
    s.ext = last.substr(dot + 1);
    s.dot = true;
  }
  return s;
}

std::string upper_copy(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

std::string_view last_component(std::string_view stored_name) {
  for (std::size_t i = stored_name.size(); i > 0; --i) {
    if (is_separator(stored_name[i - 1])) return stored_name.substr(i);
  }
  return stored_name;
}

bool path_allowed(std::string_view path, int host_version) {
  if (host_version >= 2) return true;
  return path.find_first_of("\\/") == std::string_view::npos;
}

OutputName name_output(const SplitName& output, std::string_view stored_name) {
  OutputName out;
  out.name = output.path;
  if (!output.name.empty()) {
    out.name += output.name;
    if (output.dot) out.name += "." + output.ext;
    return out;
  }
  std::string device = upper_copy(output.path);
  if (device == "CON:" || device == "PRN:") {
    out.name = device;
    out.device = device == "CON:" ? Device::console : Device::printer;
    return out;
  }
  std::string_view last = last_component(stored_name);
  // "." and ".." are directory entries, and an empty component would leave the bare path as the
  // name.
  if (last.empty() || last == "." || last == "..") {
    throw Failure(messages::unusable_stored_name(stored_name));
  }
  out.name += upper_copy(last);
  return out;
}

}  // namespace detamp
