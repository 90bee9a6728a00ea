#include "library/text.h"

namespace toollib {

String::String(std::string_view text) : String() {
  int i = 1;
  for (unsigned char b : text) {
    if (i >= STRING_CAPACITY) break;
    (*this)[i++] = bytechar(b);
  }
}

std::string String::bytes() const {
  std::string out;
  for (int i = 1; i <= STRING_CAPACITY && (*this)[i] != STRING_END; ++i)
    out.push_back(static_cast<char>((*this)[i] & 0xFF));
  return out;
}

void Line::append(const unsigned char* first, const unsigned char* last) {
  cells_.pop_back();
  for (; first != last; ++first) cells_.push_back(bytechar(*first));
  cells_.push_back(STRING_END);
}

std::string Line::bytes() const {
  std::string out;
  out.reserve(length());
  for (std::size_t i = 0; i + 1 < cells_.size(); ++i)
    out.push_back(static_cast<char>(cells_[i] & 0xFF));
  return out;
}

}  // namespace toollib
