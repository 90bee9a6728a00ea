// An in-memory host for tests of detamp's main flow: named files, the two
// console streams, and a chosen answer from open_output.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "unsqueeze/host.h"
#include "unsqueeze/memory_io.h"

namespace detamp_test {

class MemoryHost final : public detamp::Host {
 public:
  std::map<std::string, std::string> files;  // by name as the program hands it
  std::string out;                           // what went to standard output
  std::string err;                           // what went to standard error
  std::vector<std::size_t> clears;  // where in `out` the screen was cleared
  // What open_output answers; for ok the output becomes files[name] on commit.
  detamp::OutputStatus open_status = detamp::OutputStatus::ok;
  bool memory_runs_out = false;  // the output's writes throw std::bad_alloc

  int version() const override { return 2; }
  void clear_screen() override { clears.push_back(out.size()); }
  void put_stdout(std::string_view text) override { out += text; }
  void put_stderr(std::string_view text) override { err += text; }

  std::unique_ptr<detamp::InputFile> open_input(const std::string& name) override {
    auto it = files.find(name);
    if (it == files.end()) return nullptr;
    return std::make_unique<Input>(it->second, id_of(name));
  }

  detamp::OutputStatus open_output(const detamp::OutputRequest& request,
                                   const detamp::InputFile&,
                                   std::unique_ptr<detamp::OutputFile>& output) override {
    if (open_status == detamp::OutputStatus::ok) {
      output = std::make_unique<Output>(files, request.name, memory_runs_out);
    }
    return open_status;
  }

 private:
  static detamp::FileId id_of(const std::string& name) {
    return detamp::FileId{1, std::hash<std::string>{}(name)};
  }

  class Input final : public detamp::InputFile {
   public:
    Input(const std::string& bytes, detamp::FileId id) : source_(bytes), id_(id) {}
    long read(std::span<unsigned char> into) override { return source_.read(into); }
    detamp::FileId id() const override { return id_; }
    void close() override {}

   private:
    detamp::MemorySource source_;
    detamp::FileId id_;
  };

  class Output final : public detamp::OutputFile {
   public:
    Output(std::map<std::string, std::string>& files, std::string name, bool no_memory)
        : files_(files), name_(std::move(name)), no_memory_(no_memory) {}
    bool write(std::span<const unsigned char> bytes) override {
      if (no_memory_) throw std::bad_alloc();
      written_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      return true;
    }
    bool settle_length(std::uint64_t written) override { return written == written_.size(); }
    void set_file_stamp(std::uint16_t, std::uint16_t) override {}
    detamp::OutputStatus commit() override {
      files_[name_] = written_;
      return detamp::OutputStatus::ok;
    }

   private:
    std::map<std::string, std::string>& files_;
    std::string name_;
    bool no_memory_;
    std::string written_;
  };
};

}  // namespace detamp_test
