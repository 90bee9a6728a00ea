// squeeze: the squeezer as a command, for the benchmark and the demonstration.
//
//   squeeze [-p] [-n stored-name] [-c comment] [-x] input output
//
// Makes a dated file stamped with the input's modification time (local
// time), or with -p a plain one. The stored name is the input's last
// component unless -n gives one. -x stores a wrong checksum.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tests/unsqueeze/squeezer.h"

namespace {

int usage() {
  std::cerr << "usage: squeeze [-p] [-n stored-name] [-c comment] [-x] input output\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  squeezer::Options o;
  bool name_given = false, wrong_sum = false;
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
    std::string a = argv[i];
    if (a == "-p") {
      o.kind = detamp::HeaderKind::plain;
    } else if (a == "-x") {
      wrong_sum = true;
    } else if ((a == "-n" || a == "-c") && i + 1 < argc) {
      (a == "-n" ? o.stored_name : o.comment) = argv[++i];
      name_given = name_given || a == "-n";
    } else {
      return usage();
    }
  }
  if (argc - i != 2) return usage();
  const char* in_name = argv[i];
  const char* out_name = argv[i + 1];

  std::ifstream in(in_name, std::ios::binary);
  if (!in) {
    std::cerr << "squeeze: cannot open " << in_name << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  std::ostringstream data;
  data << in.rdbuf();
  std::string bytes = std::move(data).str();

  if (!name_given) {
    std::string n = in_name;
    std::size_t slash = n.rfind('/');
    o.stored_name = slash == std::string::npos ? n : n.substr(slash + 1);
  }
  struct stat st {};
  if (stat(in_name, &st) == 0) {
    std::tm tm{};
    localtime_r(&st.st_mtime, &tm);
    if (tm.tm_year >= 80) {
      o.date = squeezer::pack_date(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
      o.time = squeezer::pack_time(tm.tm_hour, tm.tm_min, tm.tm_sec);
    }
  }
  if (wrong_sum) o.checksum = static_cast<std::uint16_t>(squeezer::sum16(bytes) + 1);

  std::string squeezed = squeezer::squeeze(bytes, o);
  std::ofstream out(out_name, std::ios::binary);
  out << squeezed;
  out.close();
  if (!out) {
    std::cerr << "squeeze: cannot write " << out_name << "\n";
    return 1;
  }
  return 0;
}
