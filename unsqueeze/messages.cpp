/*
 * Builds each message as a finished string and leaves the writing to the caller. The one-line
 * errors go through line(), which adds the program prefix and the line end; the banner and the two
 * write errors spell out their whole text instead.
 */
#include "unsqueeze/messages.h"

namespace detamp::messages {

namespace {

// Parts left out are empty views and add nothing, so line("can't open ", "A.TXT") gives "detamp:
// can't open A.TXT" and a line end. The result owns a copy of every part.
std::string line(std::string_view a, std::string_view b = {}, std::string_view c = {},
                 std::string_view d = {}, std::string_view e = {}) {
  std::string s = "detamp: ";
  s.append(a).append(b).append(c).append(d).append(e);
  s += '\n';
  return s;
}

}  // namespace

// The text is 30 characters, so the 26 spaces pad the line to 56.
std::string banner() { return "Unsqueeze Utility  Version 2.0" + std::string(26, ' ') + "\n"; }

std::string not_squeezed(std::string_view input) { return line(input, " is not a TAMPed file"); }

std::string invalid_tree(std::string_view input) {
  return line(input, " has an invalid decode tree");
}

std::string header_text_too_long(std::string_view input) {
  return line(input, " has a header text longer than 255 bytes");
}

std::string header_cut_short(std::string_view input) { return line(input, " ends inside its header"); }

std::string read_error() { return line("read error"); }

std::string dos1_path() { return line("path cannot be specified with DOS 1.1"); }

std::string invalid_parameter(std::string_view word) {
  return line("invalid parameter \"", word, "\"");
}

std::string cant_open(std::string_view input) { return line("can't open ", input); }

std::string unusable_stored_name(std::string_view stored) {
  return line("stored name \"", stored, "\" names no file; give an output file name");
}

std::string same_file(std::string_view input, std::string_view output) {
  return line(input, " and ", output, " are the same file");
}

std::string already_exists(std::string_view output) {
  return line("file ", output, " already exists.  Use the /r option to replace");
}

std::string cant_create(std::string_view output) { return line("can`t create ", output); }

// Writer passes this function and write_error_at_finish as plain function pointers, so both must
// go on taking no arguments.
std::string write_error_in_block() { return "\n detamp: write error\n"; }

std::string write_error_at_finish() { return "\ndetamp: write error\n"; }

std::string checksum_mismatch() { return line("checksum mismatch"); }

std::string out_of_memory() { return line("out of memory"); }

}  // namespace detamp::messages
