/*
 * Hands out a file's lines as views through cursor_, which gets each new block from more; that
 * read overwrites the block, so earlier views end there.
 */
#include "library/streams.h"

namespace toollib {

LineReader::LineReader(std::unique_ptr<HostFile> file, std::size_t block)
    : file_(std::move(file)), block_(newfileblock(block)), size_(block) {}

bool LineReader::next(std::string_view& line) {
  std::span<const unsigned char> bytes = cursor_.line(*this);
  line = std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // A blank line still holds its "\n", so empty means the end.
  return !bytes.empty();
}

std::string_view LineReader::held() const {
  std::span<const unsigned char> bytes = cursor_.wholelines();
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::span<const unsigned char> LineReader::more() {
  return {block_.get(), file_->read(block_.get(), size_)};
}

void LineReader::close() {
  std::unique_ptr<HostFile> file = std::move(file_);
  file->close();
}

}  // namespace toollib
