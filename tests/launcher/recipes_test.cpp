// The examples of the README and the recipes of the manual pages, run as
// written: each transcript below must stand in its document verbatim
// (README blocks indented by four blanks, pages after their roff escapes
// are read), and its commands, run in order by one sh that stops at the
// first failure, with the installed tree on PATH, must print the lines that
// follow them. A document edited without its test, or a program that no
// longer does what its document shows, fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/launcher/stage.h"
#include "tests/support/run.h"

namespace fs = std::filesystem;

namespace {

struct Recipe {
  std::string document;  // relative to the source tree
  std::string setup;     // shell commands that make the files the transcript starts from
  std::string transcript;
  // PATH holds the private directory too, as the README's PATH line makes
  // it; otherwise only the entry point and detamp, as after installing.
  bool private_on_path = true;
};

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// A manual page's text with the escapes its examples use read as the
// characters they stand for.
std::string unescaped(std::string roff) {
  replace_all(roff, "\\(aq", "'");
  replace_all(roff, "\\(dq", "\"");
  replace_all(roff, "\\-", "-");
  replace_all(roff, "\\&", "");
  replace_all(roff, "\\e", "\\");
  return roff;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> all;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) all.push_back(line);
  return all;
}

// Trailing blanks are dropped from every line: a page cannot show them.
std::string trimmed(const std::string& text) {
  std::string out;
  for (std::string line : lines(text)) {
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  return out;
}

bool stands_in(const Recipe& r) {
  std::string doc = slurp(fs::path(SOURCE_DIR) / r.document);
  if (r.document.ends_with(".md")) {
    std::string indented;
    for (const std::string& line : lines(r.transcript)) indented += "    " + line + "\n";
    return doc.find(indented) != std::string::npos;
  }
  return unescaped(doc).find(r.transcript) != std::string::npos;
}

class Recipes : public staged::Installed {};

const std::vector<Recipe> recipes = {
    {"README.md", "cp \"$SOURCE/demo/titles.txt\" .", R"($ cat 'titles.txt'
The harbour master and his ledger
Ships, cargoes and days of arrival
Counting the words of the harbour
$ rotix '{titles.txt' '}rot'
$ sort '{rot' '}sorted'
$ ixlay '{sorted' '}index'
$ cat 'index'
                                        Counting the words of the harbour
                                        Ships, cargoes and days of arrival
                                        The harbour master and his ledger
                        Ships, cargoes  and days of arrival
                    The harbour master  and his ledger
            Ships, cargoes and days of  arrival
                                Ships,  cargoes and days of arrival
                    Ships, cargoes and  days of arrival
                                   The  harbour master and his ledger
             Counting the words of the  harbour
                The harbour master and  his ledger
            The harbour master and his  ledger
                           The harbour  master and his ledger
               Ships, cargoes and days  of arrival
                    Counting the words  of the harbour
                 Counting the words of  the harbour
                              Counting  the words of the harbour
                          Counting the  words of the harbour
$ rotix <titles.txt | sort | ixlay | cmp - index && echo "the same index through pipes"
the same index through pipes
)"},
    {"README.md", "touch data.txt dump.txt notes.md", R"($ ls -C
data.txt  dump.txt  notes.md
$ parrox a '"b c"' 'd*.txt'
a b c data.txt dump.txt
)"},
    {"README.md", "printf 'pear\\napple\\nfig\\n' >names.txt",
     R"($ bracetools sort '{names.txt' '}sorted.txt'
$ bracetools rowtally '{sorted.txt'
3
)",
     false},
    {"README.md", "printf 'apple\\nfig\\npear\\n' >sorted.txt",
     R"($ d=$(bracetools --bindir) && PATH="$d:$PATH"
$ rowtally '{sorted.txt'
3
)",
     false},
    {"README.md", "printf 'the quick fox\\n' >notes.txt",
     R"($ rotix '{notes.txt' '}rot'; sort '{rot' '}sorted'; ixlay '{sorted' '}index'
$ rotix <notes.txt | sort | ixlay >index
)"},
    {"README.md", "printf 'smith     anna\\njones     bert\\n' >names",
     R"($ sort '{names' '}sorted' 1 10
)"},
    {"README.md", "", R"($ printf 'the quick fox\n' | rotix
the quick fox$
quick fox$the 
fox$the quick 
$ printf 'fox$the quick \nquick fox$the \nthe quick fox$\n' | ixlay
                             the quick  fox
                                   the  quick fox
                                        the quick fox
)"},
    {"README.md", "printf 'the cat sat\\na dog\\nthe end\\n' >notes.txt", R"($ cat notes.txt
the cat sat
a dog
the end
$ find the notes.txt
  1:the cat sat
  3:the end
$ find '"%a?*g$"' notes.txt
  2:a dog
$ find 'o\?$' notes.txt              # escaped instead of quoted
  2:a dog
)"},
    {"docs/man/bracetools.1", "", R"($ printf 'pear\napple\n' >fruit.txt
$ bracetools sort '{fruit.txt' '}sorted.txt'
$ bracetools rowtally '{sorted.txt'
2
$ bracetools parrox --help
--help
)"},
    {"docs/man/sort.1", "", R"($ printf 'b1\na2\na3\n' | sort 1 1
a3
a2
b1
)"},
    {"docs/man/rotix.1", "", R"($ printf 'the quick fox\n' | rotix
the quick fox$
quick fox$the 
fox$the quick 
)"},
    {"docs/man/ixlay.1", "", R"($ printf 'fox$the quick \nthe quick fox$\n' | ixlay
                             the quick  fox
                                        the quick fox
)"},
    {"docs/man/find.1", "", R"($ printf 'the cat\nabc\naaab\n' | find b
  2:abc
  3:aaab
)"},
    {"docs/man/glyphtally.1", "", R"($ printf 'one two\tthree\n\nfour\n' | glyphtally
20
$ printf 'ab' | glyphtally
3
)"},
    {"docs/man/rowtally.1", "", R"($ printf 'one two\tthree\n\nfour\n' | rowtally
3
$ printf 'ab' | rowtally
1
)"},
    {"docs/man/termtally.1", "", R"($ printf 'one two\tthree\n\nfour\n' | termtally
4
)"},
    {"docs/man/parrox.1", "", R"($ parrox a '"b c"' d
a b c d
$ parrox 'x y'
x y
$ parrox 'a"b c"d' '\*' '""'
ab cd * "
)"},
};

// Leaving common words out of a permuted index, in both pages of its steps.
const std::string common_words = R"($ cat titles.txt
The harbour master and his ledger
Counting the words of the harbour
$ rotix '{titles.txt' | grep -v -E '^(the|and|of|a)[ $]' | sort | ixlay
                                        Counting the words of the harbour
                                        The harbour master and his ledger
                                   The  harbour master and his ledger
             Counting the words of the  harbour
                The harbour master and  his ledger
            The harbour master and his  ledger
                           The harbour  master and his ledger
                          Counting the  words of the harbour
)";
const std::string titles =
    "printf 'The harbour master and his ledger\\nCounting the words of the harbour\\n' >titles.txt";

const std::vector<Recipe> page_recipes = {
    {"docs/man/rotix.1", titles, common_words},
    {"docs/man/ixlay.1", titles, common_words},
    // Checking a squeezed file by restoring it to nowhere.
    {"docs/man/detamp.1", "cp \"$SOURCE/demo/detamp/harbour.tqt\" .",
     R"($ detamp harbour.tqt /dev/null /r && echo intact
Unsqueeze Utility  Version 2.0
Input - harbour.tqt , Output - /dev/null , Original - harbour.txt

Harbour ledger, spring count
Original file  date  4/09/87   time  8:30:12
intact
)"},
    // Restoring a directory's squeezed files, each under its stored name.
    {"docs/man/detamp.1",
     "cp \"$SOURCE/demo/detamp/harbour.tqt\" . && printf 'high water 6:40\\n' >t && "
     "\"$SQUEEZE\" -n tides.txt t tides.tqt && rm t",
     R"($ mkdir restored
$ for f in *.?q?; do detamp "$f" restored/ 2>>restore.log || echo "$f: not restored"; done
$ ls restored
HARBOUR.TXT
TIDES.TXT
)"},
};

void run_recipe(const Recipe& r, const fs::path& prefix) {
  EXPECT_TRUE(stands_in(r)) << "not in " << r.document << " as written:\n" << r.transcript;
  testsupport::TempDir work;
  testsupport::RunOptions options;
  options.cwd = work.path();
  std::string path = (prefix / "bin").string() + ":";
  if (r.private_on_path) path += (prefix / "lib/bracetools/bin").string() + ":";
  options.env = {"PATH=" + path + "/usr/bin:/bin", std::string("SOURCE=") + SOURCE_DIR,
                 std::string("SQUEEZE=") + SQUEEZE};
  if (!r.setup.empty()) {
    testsupport::Result made = testsupport::run("/bin/sh", {"-c", r.setup}, options);
    ASSERT_EQ(made.status, 0) << made.err;
  }
  // The commands as one script, both streams as a terminal shows them; the
  // lines after each command are its output.
  std::string script = "exec 2>&1\nset -e\n";
  std::string want;
  for (const std::string& line : lines(r.transcript)) {
    if (line.starts_with("$ ")) {
      script += line.substr(2) + "\n";
    } else {
      want += line + "\n";
    }
  }
  testsupport::Result got = testsupport::run("/bin/sh", {"-c", script}, options);
  EXPECT_EQ(trimmed(got.out), trimmed(want));
  EXPECT_EQ(got.status, 0);
}

TEST_F(Recipes, ReadmeAndPageExamplesRunAsWritten) {
  for (const Recipe& r : recipes) {
    SCOPED_TRACE(r.document + ": " + lines(r.transcript).front());
    run_recipe(r, prefix());
  }
}

TEST_F(Recipes, PageRecipesRunAsWritten) {
  for (const Recipe& r : page_recipes) {
    SCOPED_TRACE(r.document + ": " + lines(r.transcript).front());
    run_recipe(r, prefix());
  }
}

// The README's package line, run as pasted with stand-ins for apt-get and
// sudo that record how they were called: in a root shell without sudo it
// calls apt-get itself, and where there is a sudo it goes through that.
TEST(ReadmeSetup, WorksInARootShellAndThroughSudo) {
  std::string readme = slurp(fs::path(SOURCE_DIR) / "README.md");
  const std::string start = "\n    s=$(command -v sudo); ";
  std::size_t at = readme.find(start);
  ASSERT_NE(at, std::string::npos) << "the set-up line is not in README.md";
  std::string line = readme.substr(at + 5, readme.find('\n', at + 1) - at - 5);
  for (bool with_sudo : {false, true}) {
    SCOPED_TRACE(with_sudo ? "through sudo" : "root shell");
    testsupport::TempDir bin;
    bin.write("apt-get", "#!/bin/sh\necho \"apt-get $1\" >>\"$LOG\"\n");
    if (with_sudo) bin.write("sudo", "#!/bin/sh\necho sudo >>\"$LOG\"\n\"$@\"\n");
    for (const auto& entry : fs::directory_iterator(bin.path()))
      fs::permissions(entry.path(), fs::perms::owner_all);
    testsupport::RunOptions options;
    options.env = {"PATH=" + bin.path().string(), "LOG=" + (bin / "log").string()};
    testsupport::Result r = testsupport::run("/bin/sh", {"-c", line}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(bin.read("log"), with_sudo ? "sudo\napt-get update\nsudo\napt-get install\n"
                                         : "apt-get update\napt-get install\n");
  }
}

}  // namespace
