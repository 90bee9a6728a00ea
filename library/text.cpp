#include "library/text.h"

#include <algorithm>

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

// Sized once and converted in one pass, so that a long line costs no more
// than a copy.
void Line::append(const unsigned char* first, const unsigned char* last) {
  std::size_t at = cells_.size() - 1;
  cells_.resize(at + static_cast<std::size_t>(last - first) + 1);
  std::transform(first, last, cells_.begin() + static_cast<std::ptrdiff_t>(at), bytechar);
  cells_.back() = STRING_END;
}

std::string Line::bytes() const {
  std::string out;
  out.reserve(length());
  for (std::size_t i = 0; i + 1 < cells_.size(); ++i)
    out.push_back(static_cast<char>(cells_[i] & 0xFF));
  return out;
}

}  // namespace toollib
