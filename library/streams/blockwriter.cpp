/*
 * Gathers small pieces in one block and writes it out when the next does not fit; close comes
 * last, as it writes the rest.
 */
#include <cstring>

#include "library/streams.h"

namespace toollib {

BlockWriter::BlockWriter(std::unique_ptr<HostFile> file)
    : file_(std::move(file)), block_(newfileblock(FILE_BLOCK)) {}

void BlockWriter::put(std::string_view bytes) {
  if (bytes.size() > FILE_BLOCK - used_) {
    // Bytes already held must go first to keep the order.
    drain();
    if (bytes.size() >= FILE_BLOCK) {
      file_->write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
      return;
    }
  }
  std::memcpy(block_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void BlockWriter::close() {
  drain();
  std::unique_ptr<HostFile> file = std::move(file_);
  file->close();
}

void BlockWriter::drain() {
  if (used_ != 0) file_->write(block_.get(), used_);
  used_ = 0;
}

}  // namespace toollib
