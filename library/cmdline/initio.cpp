#include <memory>
#include <optional>
#include <string>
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

// The redirections of one command line. An output file is opened without
// being emptied; it is emptied only once the whole line has been scanned and
// no input names the same file, so that "}f {f" loses nothing; an output
// replaced by a later "}" is then closed, with its result checked. The standard
// input the program was started with counts as an input too, but only while
// no "{" has replaced it: "{g }f < f" never reads f.
struct Redirections {
  std::optional<FileId> shellinput;
  std::vector<std::optional<FileId>> inputs;
  std::vector<std::pair<std::string, std::unique_ptr<HostFile>>> replaced;
  std::string outname;

  void in(const std::string& name) {
    auto file = host().openread(name);
    inputs.push_back(file->id());
    detail::bind(FD_STDIN, std::move(file), MODE_READ);
  }

  void out(const std::string& name) {
    auto previous = detail::bind(FD_STDOUT, host().openwrite(name), MODE_WRITE);
    if (!outname.empty()) replaced.emplace_back(outname, std::move(previous));
    outname = name;
  }

  void refusesame(const std::string& name, const HostFile& file) const {
    std::optional<FileId> id = file.id();
    if (!id) return;
    for (const auto& input : inputs)
      if (input == id) error(name + std::string(MSG_SAME_FILE));
    if (inputs.empty() && shellinput == id) error(name + std::string(MSG_SAME_FILE));
  }

  void settle() {
    if (outname.empty()) return;
    HostFile& current = detail::hostfile(FD_STDOUT);
    for (const auto& [name, file] : replaced) refusesame(name, *file);
    refusesame(outname, current);
    for (const auto& entry : replaced) entry.second->truncate();
    current.truncate();
    for (const auto& entry : replaced) entry.second->close();
    replaced.clear();
  }
};

class Scanner {
 public:
  Scanner(std::string text, std::optional<FileId> stdinput) : text_(std::move(text)) {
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
    redirections_.settle();
  }

 private:
  char at(std::size_t k) const { return k < text_.size() ? text_[k] : '\0'; }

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
  std::size_t pos_ = 0;
  String word_;
  int count_ = 0;
  bool started_ = false;  // a character, quoted stretch or escape was taken
  bool pattern_ = false;  // an unquoted, unescaped "*" or "?" was taken
  Redirections redirections_;
};

}  // namespace

void initio() {
  detail::resettable();
  detail::bind(FD_STDIN, host().stdinput(), MODE_READ);
  detail::bind(FD_STDOUT, host().stdoutput(), MODE_WRITE);
  detail::bind(FD_STDERR, host().console(), MODE_WRITE);
  detail::arglist().clear();
  Scanner(host().commandtext(), detail::hostfile(FD_STDIN).id()).scan();
}

}  // namespace toollib
