// split_name, upper_copy and the naming step, with this host's mapping:
// "/" and "\" both end a component, nothing is cut, typed names keep their
// case and the stored name's last component is put in upper case.
#include "unsqueeze/naming.h"

#include <gtest/gtest.h>

#include "unsqueeze/failure.h"

namespace detamp {
namespace {

// The path ends at the last "\", "/" or ":", and the dot is sought only after it, so "../x.d/file"
// has no extension although its directory has a dot. Of several dots the last one counts: "a.b.c"
// gives "a.b" and "c", and ".." gives the name "." with an empty extension.
TEST(SplitName, PathRunsToTheLastSeparatorAndTheRestSplitsAtItsLastDot) {
  struct Case {
    const char* filespec;
    const char* path;
    const char* name;
    const char* ext;
    // Tells "name." from "name": both have an empty extension, but only the first has a dot that
    // must survive when the name is put together again.
    bool dot;
  };
  const Case cases[] = {
      {"B:\\DIR\\FILE.EXT", "B:\\DIR\\", "FILE", "EXT", true},
      {"B:\\DIR", "B:\\", "DIR", "", false},
      {"b:in.dat", "b:", "in", "dat", true},
      {"a.b.c", "", "a.b", "c", true},
      {"LONGFILENAME.TEXT", "", "LONGFILENAME", "TEXT", true},
      {"out/notes.markdown", "out/", "notes", "markdown", true},
      {"./", "./", "", "", false},
      {"../out/", "../out/", "", "", false},
      {"../x.d/file", "../x.d/", "file", "", false},
      {"mixed\\and/both\\name", "mixed\\and/both\\", "name", "", false},
      {".doc", "", "", "doc", true},
      {"name.", "", "name", "", true},
      {"..", "", ".", "", true},
      {"", "", "", "", false},
      {"/", "/", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filespec);
    SplitName s = split_name(c.filespec);
    EXPECT_EQ(s.path, c.path);
    EXPECT_EQ(s.name, c.name);
    EXPECT_EQ(s.ext, c.ext);
    EXPECT_EQ(s.dot, c.dot);
  }
}

TEST(UpperCopy, ChangesOnlyTheLettersAToZOverAllByteValues) {
  // An int counter, because an unsigned char would wrap from 255 to 0 and the loop would not end.
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    std::string in(1, static_cast<char>(c));
    // The distance between the cases in ASCII is 32: 'a' is 97 and becomes 65, 'A'. Bytes from 128
    // up must come back unchanged.
    int want = c >= 'a' && c <= 'z' ? c - 32 : c;
    // The cast undoes the sign of a plain char, where byte 0xE9 could otherwise compare as -23
    // instead of 233.
    EXPECT_EQ(static_cast<unsigned char>(upper_copy(in)[0]), want);
  }
  // The explicit length 3 keeps the zero byte inside the string; built from the bare literal it
  // would end after "a".
  EXPECT_EQ(upper_copy(std::string("a\0b", 3)), std::string("A\0B", 3));
}

TEST(NameOutput, BuildsTheOutputNameFromThePathAndTheStoredName) {
  struct Case {
    const char* output_arg;
    const char* stored;
    const char* want;
    Device device;
  };
  // An argument with a name part is taken as it stands, so "B:\DOCS" is a file DOCS and not a
  // directory. Without a name part the stored name follows the path, and a lone extension such as
  // ".doc" is dropped. A device is recognised only when it is the whole argument: "con:x" and
  // "dir/con:" are ordinary names.
  const Case cases[] = {
      {"", "notes.txt", "NOTES.TXT", Device::none},
      {"B:", "notes.txt", "B:NOTES.TXT", Device::none},
      {"B:\\DOCS\\", "notes.txt", "B:\\DOCS\\NOTES.TXT", Device::none},
      {"B:\\DOCS", "notes.txt", "B:\\DOCS", Device::none},
      {"B:\\DOCS\\new.doc", "notes.txt", "B:\\DOCS\\new.doc", Device::none},
      {"docs/", "notes.txt", "docs/NOTES.TXT", Device::none},
      {"./", "notes.txt", "./NOTES.TXT", Device::none},
      {"../out/", "notes.txt", "../out/NOTES.TXT", Device::none},
      {"Out/Notes.Markdown", "notes.txt", "Out/Notes.Markdown", Device::none},
      {"a.b.c", "notes.txt", "a.b.c", Device::none},
      {"name.", "notes.txt", "name.", Device::none},
      {".doc", "notes.txt", "NOTES.TXT", Device::none},
      {"", "c:\\dos\\notes.txt", "NOTES.TXT", Device::none},
      {"", "c:notes.txt", "NOTES.TXT", Device::none},
      {"", "/etc/passwd", "PASSWD", Device::none},
      {"", "Long Name With Dots.tar.gz", "LONG NAME WITH DOTS.TAR.GZ", Device::none},
      {"con:", "notes.txt", "CON:", Device::console},
      {"CON:", "notes.txt", "CON:", Device::console},
      {"Prn:", "notes.txt", "PRN:", Device::printer},
      {"con:x", "notes.txt", "con:x", Device::none},
      {"dir/con:", "notes.txt", "dir/con:NOTES.TXT", Device::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output_arg);
    OutputName out = name_output(split_name(c.output_arg), c.stored);
    EXPECT_EQ(out.name, c.want);
    EXPECT_EQ(out.device, c.device);
  }
}

TEST(NameOutput, RefusesAStoredNameWithoutAFileNameOnlyWhenItIsNeeded) {
  // After the last separator each of these leaves nothing, "." or "..", none of which can name a
  // file.
  for (const char* stored : {"", ".", "..", "dir/", "c:", "a\\..", "x/."}) {
    SCOPED_TRACE(stored);
    try {
      name_output(split_name("dir/"), stored);
      // ADD_FAILURE records the failure without leaving the test, so the remaining stored names
      // are still tried.
      ADD_FAILURE() << "accepted";
    } catch (const Failure& f) {
      EXPECT_EQ(f.message,
                "detamp: stored name \"" + std::string(stored) +
                    "\" names no file; give an output file name\n");
    }
    // With a name given, the same unusable stored name does no harm, since nothing is taken from
    // it.
    EXPECT_EQ(name_output(split_name("dir/given"), stored).name, "dir/given");
  }
}

TEST(PathAllowed, AVersionOneHostRefusesEveryPathWithASeparator) {
  struct Case {
    const char* filespec;
    bool v1;
  };
  // A drive alone is no separator: "b:in.dat" has the path "b:" and passes on version 1, while
  // "b:\in.dat" has "b:\" and does not.
  const Case cases[] = {{"b:in.dat", true}, {"in.dat", true},      {"\\arc\\in.dat", false},
                        {"arc/in.dat", false}, {"b:\\in.dat", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filespec);
    std::string path = split_name(c.filespec).path;
    EXPECT_EQ(path_allowed(path, 1), c.v1);
    EXPECT_TRUE(path_allowed(path, 2));
    EXPECT_TRUE(path_allowed(path, 7));
  }
}

}  // namespace
}  // namespace detamp
