// Every text detamp writes to the error stream, in one place.
//
// The functions take the names the message mentions and return the whole
// line, line end included.
#pragma once

#include <string>
#include <string_view>

namespace detamp::messages {

std::string banner();
std::string not_squeezed(std::string_view input);
std::string invalid_tree(std::string_view input);
std::string header_text_too_long(std::string_view input);
std::string header_cut_short(std::string_view input);
std::string read_error();
std::string dos1_path();
std::string invalid_parameter(std::string_view word);
std::string cant_open(std::string_view input);
std::string unusable_stored_name(std::string_view stored);
std::string same_file(std::string_view input, std::string_view output);
std::string already_exists(std::string_view output);
std::string cant_create(std::string_view output);
std::string write_error_in_block();   // a full block could not be written
std::string write_error_at_finish();  // the last, partial block could not be written
std::string checksum_mismatch();
std::string out_of_memory();

}  // namespace detamp::messages
