#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/cmdline.h"
#include "library/cmdline/args.h"
#include "library/cmdline/expand.h"
#include "library/host.h"
#include "library/streams.h"

namespace toollib {

namespace {

constexpr char BLANK = ' ';
constexpr char TAB = '\t';
// What a refusal calls the standard input the program was started with.
constexpr std::string_view SHELL_INPUT = "standard input";

// A file that the body reads in place of standard input (find's files).
struct Named {
  std::string name;
  std::optional<FileId> id;
};

// The redirections of one command line. An output file is opened without
// being emptied; it is emptied only once the whole line has been scanned and
// no input names the same file, so that "}f {f" loses nothing; an output
// replaced by a later "}" is then closed, with its result checked. The standard
// input the program was started with counts as an input too, but only while
// no "{" has replaced it: "{g }f < f" never reads f. The files the body
// reads by name count as inputs, whatever their size.
//
// Standard output as the program was started, with no "}", may be a regular
// file as well. It is refused when it is a file the body reads by name, and
// when standard input is that file and still has bytes to read (the filter
// would read back what it writes, without end), but not when nothing is left
// there, as after the shell emptied it. That message names the input, the
// output having no name of its own.
struct Redirections {
  std::optional<FileId> shellinput;
  std::vector<std::optional<FileId>> inputs;
  std::string inname;  // the file of the last "{"
  std::vector<std::pair<std::string, std::unique_ptr<HostFile>>> replaced;
  std::string outname;

  void in(const std::string& name) {
    auto file = host().openread(name);
    inputs.push_back(file->id());
    detail::bind(FD_STDIN, std::move(file), MODE_READ);
    inname = name;
  }

  void out(const std::string& name) {
    auto previous = detail::bind(FD_STDOUT, host().openwrite(name), MODE_WRITE);
    if (!outname.empty()) replaced.emplace_back(outname, std::move(previous));
    outname = name;
  }

  void refusesame(const std::string& name, const HostFile& file,
                  const std::vector<Named>& named) const {
    std::optional<FileId> id = file.id();
    if (!id) return;
    for (const auto& input : inputs)
      if (input == id) error(name + std::string(MSG_SAME_FILE));
    if (inputs.empty() && shellinput == id) error(name + std::string(MSG_SAME_FILE));
    for (const Named& input : named)
      if (input.id == id) error(name + std::string(MSG_SAME_FILE));
  }

  void refuseshelloutput(const std::vector<Named>& named) const {
    std::optional<FileId> id = detail::hostfile(FD_STDOUT).id();
    if (!id) return;
    for (const Named& input : named)
      if (input.id == id) error(input.name + std::string(MSG_SAME_FILE));
    HostFile& input = detail::hostfile(FD_STDIN);
    if (named.empty() && input.id() == id && unread(input))
      error((inname.empty() ? std::string(SHELL_INPUT) : inname) + std::string(MSG_SAME_FILE));
  }

  void settle(const std::vector<Named>& named) {
    if (outname.empty()) {
      refuseshelloutput(named);
      return;
    }
    HostFile& current = detail::hostfile(FD_STDOUT);
    for (const auto& [name, file] : replaced) refusesame(name, *file, named);
    refusesame(outname, current, named);
    for (const auto& entry : replaced) entry.second->truncate();
    current.truncate();
    for (const auto& entry : replaced) entry.second->close();
    replaced.clear();
  }
};

class Scanner {
 public:
  Scanner(std::string text, std::optional<FileId> stdinput, int firstinput)
      : text_(std::move(text)), firstinput_(firstinput) {
    redirections_.shellinput = stdinput;
    std::size_t nul = text_.find('\0');
    if (nul != std::string::npos) text_.resize(nul);
  }

  void scan() {
    while (at(pos_) == BLANK) ++pos_;
    for (;; ++pos_) {
      char c = at(pos_);
      if (c == '\0' || c == BLANK || c == TAB) {
        endword();
        if (c == '\0') break;
      } else if (c == '"' || c == '\'') {
        quoted(c);
      } else if (c == '\\') {
        if (at(pos_ + 1) == '\0') error(MSG_SYNTAX);
        collect(at(++pos_));
      } else if (c == '*' || c == '?') {
        collect(c);
        pattern_ = true;
      } else if ((c == '{' || c == '}') && !started_) {
        redirect(c);
        if (at(pos_) == '\0') break;
      } else {
        collect(c);
      }
    }
    redirections_.settle(named());
  }

 private:
  char at(std::size_t k) const { return k < text_.size() ? text_[k] : '\0'; }

  // The arguments from firstinput_ on, wildcards expanded, as files.
  std::vector<Named> named() const {
    std::vector<Named> files;
    if (firstinput_ < 1) return files;
    const std::vector<String>& args = detail::arglist();
    for (auto k = static_cast<std::size_t>(firstinput_); k <= args.size(); ++k) {
      std::string name = args[k - 1].bytes();
      files.push_back({name, host().fileid(name)});
    }
    return files;
  }

  // A word may not reach STRING_CAPACITY characters: it must fit a String.
  void collect(char c) {
    if (count_ >= STRING_CAPACITY - 1) error(MSG_ARG_TOO_LARGE);
    word_[++count_] = bytechar(static_cast<unsigned char>(c));
    started_ = true;
  }

  // pos_ is on the opening quote; leaves it on the closing one.
  void quoted(char quote) {
    started_ = true;
    if (at(pos_ + 1) == quote) {
      collect(quote);
      ++pos_;
      return;
    }
    for (++pos_; at(pos_) != quote; ++pos_) {
      if (at(pos_) == '\0') error(MSG_SYNTAX);
      collect(at(pos_));
    }
  }

  // pos_ is on the brace; leaves it on the character that ended the name.
  void redirect(char brace) {
    std::size_t start = pos_ + 1;
    char first = at(start);
    if (first == '\0' || first == BLANK || first == TAB) error(MSG_REDIRECTION);
    std::size_t stop = start;
    while (at(stop) != '\0' && at(stop) != BLANK && at(stop) != TAB) ++stop;
    std::string name = text_.substr(start, stop - start);
    if (brace == '{')
      redirections_.in(name);
    else
      redirections_.out(name);
    pos_ = stop;
  }

  void endword() {
    if (started_) {
      word_[count_ + 1] = STRING_END;
      if (pattern_)
        detail::expand(word_, count_);
      else
        detail::addarg(word_);
    }
    word_ = String();
    count_ = 0;
    started_ = pattern_ = false;
  }

  std::string text_;
  int firstinput_;  // 0: no argument names a file
  std::size_t pos_ = 0;
  String word_;
  int count_ = 0;
  bool started_ = false;  // a character, quoted stretch or escape was taken
  bool pattern_ = false;  // an unquoted, unescaped "*" or "?" was taken
  Redirections redirections_;
};

}  // namespace

void initio(int firstinput) {
  detail::resettable();
  detail::bind(FD_STDIN, host().stdinput(), MODE_READ);
  detail::bind(FD_STDOUT, host().stdoutput(), MODE_WRITE);
  detail::bind(FD_STDERR, host().console(), MODE_WRITE);
  detail::arglist().clear();
  Scanner(host().commandtext(), detail::hostfile(FD_STDIN).id(), firstinput).scan();
}

}  // namespace toollib
