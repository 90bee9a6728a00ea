#include "unsqueeze/cmdline.h"

#include "unsqueeze/failure.h"
#include "unsqueeze/messages.h"

namespace detamp {

namespace {

// On this host "/" also begins an absolute path. A word that begins with "/"
// and holds a further "/", a "\" or a "." is taken for such a path; every
// other word that begins with "/" is an option.
bool is_option(const std::string& word) {
  return word.starts_with('/') && word.find_first_of("/\\.", 1) == std::string::npos;
}

}  // namespace

Command parse_command(const std::vector<std::string>& words, int host_version) {
  Command cmd;
  cmd.input = words.at(0);
  cmd.input_split = split_name(cmd.input);
  if (!path_allowed(cmd.input_split.path, host_version)) throw Failure(messages::dos1_path());

  std::string refused;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (is_option(w)) {
      char option = w.size() > 1 ? w[1] : '\0';
      if (option == 'r' || option == 'R') {
        cmd.replace = true;
      } else if (option == 'd' || option == 'D') {
        cmd.keep_date = true;
      } else {
        refused += messages::invalid_parameter(w);
      }
    } else if (i == 1) {
      if (!w.empty() && w[0] == '=') {
        cmd.output.path = cmd.input_split.path;
      } else {
        cmd.output = split_name(w);
      }
    } else {
      refused += messages::invalid_parameter(w);
    }
  }
  if (!refused.empty()) throw Failure(refused);
  if (!path_allowed(cmd.output.path, host_version)) throw Failure(messages::dos1_path());
  cmd.name_given = !cmd.output.name.empty();
  return cmd;
}

}  // namespace detamp
