// A pattern word is an optional disk letter and ":", a name of up to 8
// positions and a type of up to 3, where "?" matches any character and "*"
// fills the rest of its part with "?". It matches the regular files whose
// name splits at a single dot into a name of 1 to 8 and a type of 0 to 3
// characters, letters compared regardless of case. This host has no disk
// letters, so a pattern that names one matches nothing.
#include "library/cmdline/expand.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "library/cmdline.h"
#include "library/cmdline/args.h"
#include "library/host.h"
#include "library/streams.h"

namespace toollib::detail {

namespace {

constexpr std::size_t NAME_POSITIONS = 8;
constexpr std::size_t TYPE_POSITIONS = 3;
constexpr Char ANY = '?';

struct PatternBlock {
  int disk = 0;  // 0: the current directory; 1..26: a..z
  std::array<Char, NAME_POSITIONS> name;
  std::array<Char, TYPE_POSITIONS> type;
};

Char fold(Char c) { return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c; }

// Fills part from word[k..], up to a "." when the dot ends the part, else to
// the end of the word; "*" fills the rest of the part with "?". A character
// past the part's last position stops the program with toolong.
template <std::size_t N>
void fillpart(std::array<Char, N>& part, const String& word, int n, int& k, bool dotends,
              std::string_view toolong) {
  for (std::size_t p = 0; k <= n && !(dotends && word[k] == '.'); ++k) {
    if (p >= N) error(toolong);
    if (word[k] == '*') {
      std::fill(part.begin() + static_cast<std::ptrdiff_t>(p), part.end(), ANY);
      p = N;
    } else {
      part[p++] = word[k];
    }
  }
}

PatternBlock parsepattern(const String& word, int n) {
  auto w = [&](int k) { return k <= n ? word[k] : STRING_END; };
  PatternBlock pb;
  pb.name.fill(' ');
  pb.type.fill(' ');
  int k = 1;
  if (w(2) == ':') {
    Char letter = fold(w(1));
    if (letter < 'a' || letter > 'z') error(MSG_DISK_LETTER);
    pb.disk = letter - 'a' + 1;
    k = 3;
  }
  if (w(k) == '.')
    pb.name.fill(ANY);
  else
    fillpart(pb.name, word, n, k, true, MSG_FILENAME);
  if (w(k) == '.') ++k;
  if (k > n)
    pb.type.fill(ANY);
  else
    fillpart(pb.type, word, n, k, false, MSG_FILETYPE);
  return pb;
}

// Each position of the pattern that is not "?" equals the blank-padded field.
template <std::size_t N>
bool fits(const std::array<Char, N>& pattern, const std::string& part) {
  for (std::size_t p = 0; p < N; ++p) {
    Char have = p < part.size() ? static_cast<unsigned char>(part[p]) : ' ';
    if (pattern[p] != ANY && fold(pattern[p]) != fold(have)) return false;
  }
  return true;
}

bool matches(const PatternBlock& pb, const std::string& file) {
  std::size_t dot = file.find('.');
  if (dot != std::string::npos && file.find('.', dot + 1) != std::string::npos) return false;
  std::string name = file.substr(0, dot);
  std::string type = dot == std::string::npos ? "" : file.substr(dot + 1);
  if (name.empty() || name.size() > NAME_POSITIONS || type.size() > TYPE_POSITIONS) return false;
  return fits(pb.name, name) && fits(pb.type, type);
}

bool less(const String& a, const String& b) {
  for (int i = 1;; ++i) {
    if (a[i] != b[i]) return a[i] < b[i];
    if (a[i] == STRING_END) return false;
  }
}

}  // namespace

void expand(const String& word, int n) {
  std::size_t start = arglist().size();
  PatternBlock pb = parsepattern(word, n);
  if (pb.disk != 0) return;
  for (const std::string& file : host().listfiles()) {
    if (!matches(pb, file)) continue;
    String arg(file);
    auto& list = arglist();
    // Before the first listed name that is not less, so an equal newer name
    // comes first.
    auto at = std::lower_bound(list.begin() + static_cast<std::ptrdiff_t>(start), list.end(),
                               arg, less);
    list.insert(at, arg);
    if (nargs() > MAX_ARGS) error(MSG_TOO_MANY_ARGS);
  }
}

}  // namespace toollib::detail
