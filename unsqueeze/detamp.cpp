#include "unsqueeze/detamp.h"

#include <new>

#include "unsqueeze/cmdline.h"
#include "unsqueeze/failure.h"
#include "unsqueeze/header.h"
#include "unsqueeze/messages.h"
#include "unsqueeze/naming.h"
#include "unsqueeze/output.h"
#include "unsqueeze/reader.h"
#include "unsqueeze/report.h"
#include "unsqueeze/table_decoder.h"
#include "unsqueeze/usage.h"

namespace detamp {

namespace {

// Input and output move in blocks of this many bytes: a whole number of
// BLOCK_SIZE blocks, large enough to keep the system calls few.
constexpr std::size_t IO_BLOCK = 16 * BLOCK_SIZE;

void show_usage(Host& host) {
  host.clear_screen();
  host.put_stdout(usage_text());
}

// Turns an output status other than ok into its message; `write_error` is
// the message for a write failure at that step.
void check(OutputStatus status, const std::string& input, const std::string& output,
           const std::string& write_error) {
  switch (status) {
    case OutputStatus::ok:
      return;
    case OutputStatus::exists:
      throw Failure(messages::already_exists(output));
    case OutputStatus::cant_create:
      throw Failure(messages::cant_create(output));
    case OutputStatus::same_file:
      throw Failure(messages::same_file(input, output));
    case OutputStatus::write_error:
      throw Failure(write_error);
  }
}

int restore(const std::vector<std::string>& words, Host& host) {
  host.put_stderr(messages::banner());
  Command cmd = parse_command(words, host.version());

  std::unique_ptr<InputFile> input = host.open_input(cmd.input);
  if (!input) throw Failure(messages::cant_open(cmd.input));
  Reader reader(*input, IO_BLOCK);
  Header header = read_header(reader, cmd.input);
  TableDecoder decoder(header);

  OutputName out = name_output(cmd.output, header.stored_name);
  host.put_stderr(report_text(cmd.input, out.name, cmd.name_given, header));

  OutputRequest request{out.name, out.device, cmd.replace};
  std::unique_ptr<OutputFile> output;
  // A write failure while the output is being made ready means that it
  // could not be created.
  check(host.open_output(request, *input, output), cmd.input, out.name,
        messages::cant_create(out.name));

  Writer writer(*output, IO_BLOCK);
  decoder.restore(reader, writer);

  input->close();
  writer.flush_output();
  if (!output->settle_length(writer.bytes_written())) {
    throw Failure(messages::write_error_at_finish());
  }
  bool mismatch = writer.checksum() != header.checksum;
  if (mismatch) {
    host.put_stderr(messages::checksum_mismatch());
  } else if (header.kind == HeaderKind::dated && !cmd.keep_date) {
    output->set_file_stamp(header.date, header.time);
  }
  check(output->commit(), cmd.input, out.name, messages::write_error_at_finish());
  return mismatch ? 1 : 0;
}

}  // namespace

int run(const std::vector<std::string>& words, Host& host) {
  if (words.empty() || words[0].starts_with('?')) {
    show_usage(host);
    return 1;
  }
  try {
    return restore(words, host);
  } catch (const Failure& f) {
    // The output, if any, was removed on the way out of restore().
    host.put_stderr(f.message);
    return 1;
  } catch (const std::bad_alloc&) {
    // The same, and what restore() held is given back by now.
    host.put_stderr(messages::out_of_memory());
    return 1;
  }
}

}  // namespace detamp
