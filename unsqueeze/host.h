// What detamp needs from the host: the console streams and the screen, the
// version, the input file and the output, whether a file, the console or the
// printer.
//
// The POSIX implementation is in host_posix.h; nothing else in detamp calls
// the operating system.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "unsqueeze/bytes.h"
#include "unsqueeze/naming.h"

namespace detamp {

// Which file an open file is, for the same-file test.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileId&) const = default;
};

class InputFile : public ByteSource {
 public:
  virtual FileId id() const = 0;
  virtual void close() = 0;
};

// What the output's final step came to.
enum class OutputStatus { ok, exists, cant_create, write_error, same_file };

// The output being written. A file is written under a temporary name beside
// the output name and only takes that name in commit(); until then, and on
// every other way out, the temporary file is removed. Devices are written in
// place.
class OutputFile : public ByteSink {
 public:
  // Checks that all `written` bytes have reached the file.
  virtual bool settle_length(std::uint64_t written) = 0;
  // Gives the file the packed date and time; impossible values are ignored.
  virtual void set_file_stamp(std::uint16_t date, std::uint16_t time) = 0;
  // Closes the output and, for a file, gives it its name: without replace
  // never over an existing file, not even one that appeared meanwhile.
  virtual OutputStatus commit() = 0;
};

struct OutputRequest {
  std::string name;  // as typed and built by the naming step; the host maps it
  Device device = Device::none;
  bool replace = false;
};

class Host {
 public:
  virtual ~Host() = default;
  virtual int version() const = 0;  // the major version
  // Clears the screen and leaves the cursor at its top left corner, when
  // standard output is a screen; otherwise does nothing.
  virtual void clear_screen() = 0;
  virtual void put_stdout(std::string_view text) = 0;
  virtual void put_stderr(std::string_view text) = 0;
  // Opens a file, named as typed, for reading as raw bytes; nullptr when it
  // cannot.
  virtual std::unique_ptr<InputFile> open_input(const std::string& name) = 0;
  // Makes the output ready for writing, after the same-file test (against
  // `input`) and, without replace, the existence test.
  virtual OutputStatus open_output(const OutputRequest& request, const InputFile& input,
                                   std::unique_ptr<OutputFile>& output) = 0;
};

}  // namespace detamp
