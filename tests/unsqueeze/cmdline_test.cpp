// The command words: options, the output argument and refused words.
#include "unsqueeze/cmdline.h"

#include <gtest/gtest.h>

#include "unsqueeze/failure.h"

namespace detamp {
namespace {

// Word 0 is always the input. Options match in either case and by one letter only, so "/rd" sets
// replace and leaves keep_date false, just as "/replace" does.
TEST(ParseCommand, TakesOptionsByTheirSecondCharacterAndWord2AsTheOutput) {
  struct Case {
    std::vector<std::string> words;
    std::string out_path, out_name;
    bool name_given, replace, keep_date;
  };
  // An output word is split after its last separator and loses its extension: "out/new.txt" gives
  // path "out/" and name "new". name_given stays false when the word ends in a separator. A word
  // starting with "=" takes the input's own directory, so "arc\\in.dat" yields "arc\\" and a bare
  // "in.dat" yields an empty path.
  const Case cases[] = {
      {{"in.dat"}, "", "", false, false, false},
      {{"in.dat", "/r"}, "", "", false, true, false},
      {{"in.dat", "/R", "/D"}, "", "", false, true, true},
      {{"in.dat", "/rd"}, "", "", false, true, false},
      {{"in.dat", "/replace"}, "", "", false, true, false},
      {{"in.dat", "/d", "/r"}, "", "", false, true, true},
      {{"in.dat", "out/new.txt", "/d"}, "out/", "new", true, false, true},
      {{"in.dat", "out/"}, "out/", "", false, false, false},
      {{"arc\\in.dat", "=anything"}, "arc\\", "", false, false, false},
      {{"in.dat", "="}, "", "", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    Command cmd = parse_command(c.words, 2);
    EXPECT_EQ(cmd.input, c.words[0]);
    EXPECT_EQ(cmd.output.path, c.out_path);
    EXPECT_EQ(cmd.output.name, c.out_name);
    EXPECT_EQ(cmd.name_given, c.name_given);
    EXPECT_EQ(cmd.replace, c.replace);
    EXPECT_EQ(cmd.keep_date, c.keep_date);
  }
}

// Turns the outcome into one comparable string: the whole text of the Failure, or "accepted" when
// parse_command returns. An exception of another type is not caught and fails the test.
std::string refusal(const std::vector<std::string>& words, int version = 2) {
  try {
    parse_command(words, version);
  } catch (const Failure& f) {
    return f.message;
  }
  return "accepted";
}

TEST(ParseCommand, WritesOneMessagePerRefusedWord) {
  auto bad = [](const std::string& w) { return "detamp: invalid parameter \"" + w + "\"\n"; };
  // The messages are joined in word order, and the valid "/r" between them adds nothing. "extra"
  // is refused for its position, since only the word right after the input can be the output.
  EXPECT_EQ(refusal({"in.dat", "/x", "/r", "extra"}), bad("/x") + bad("extra"));
  // An option in that position uses it up, so a later path is not taken as the output.
  EXPECT_EQ(refusal({"in.dat", "/r", "out.txt"}), bad("out.txt"));
  EXPECT_EQ(refusal({"in.dat", "/"}), bad("/"));
  EXPECT_EQ(refusal({"in.dat", "out", "more", "/q"}), bad("more") + bad("/q"));
}

TEST(ParseCommand, ASlashWordHoldingASeparatorOrADotIsAPathNotAnOption) {
  auto bad = [](const std::string& w) { return "detamp: invalid parameter \"" + w + "\"\n"; };
  struct Case {
    std::vector<std::string> words;
    std::string refused;  // empty when the words are accepted
    std::string out_path, out_name;
    bool replace, keep_date;
  };
  // Either separator makes a path, so "/r\\x" splits into "/r\\" and "x" instead of setting
  // replace. A path in third position is refused like other surplus words: "/d.txt" gives a
  // message, not keep_date.
  const Case cases[] = {
      {{"in.dat", "/r"}, "", "", "", true, false},
      {{"in.dat", "/replace"}, "", "", "", true, false},
      {{"in.dat", "/rd"}, "", "", "", true, false},
      {{"in.dat", "/d"}, "", "", "", false, true},
      {{"in.dat", "/x"}, bad("/x"), "", "", false, false},
      {{"in.dat", "/"}, bad("/"), "", "", false, false},
      {{"in.dat", "/tmp/out/"}, "", "/tmp/out/", "", false, false},
      {{"in.dat", "/a/b.txt"}, "", "/a/", "b", false, false},
      {{"in.dat", "/x.txt"}, "", "/", "x", false, false},
      {{"in.dat", "/root/backup/notes.txt"}, "", "/root/backup/", "notes", false, false},
      {{"in.dat", "/r\\x"}, "", "/r\\", "x", false, false},
      {{"in.dat", "/tmp/out/", "/r"}, "", "/tmp/out/", "", true, false},
      {{"in.dat", "out", "/root/x/"}, bad("/root/x/"), "", "", false, false},
      {{"in.dat", "/r", "/d.txt"}, bad("/d.txt"), "", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    // A refused row has no Command to compare, because parse_command throws.
    if (!c.refused.empty()) {
      EXPECT_EQ(refusal(c.words), c.refused);
      continue;
    }
    Command cmd = parse_command(c.words, 2);
    EXPECT_EQ(cmd.output.path, c.out_path);
    EXPECT_EQ(cmd.output.name, c.out_name);
    EXPECT_EQ(cmd.replace, c.replace);
    EXPECT_EQ(cmd.keep_date, c.keep_date);
  }
}

TEST(ParseCommand, AVersionOneHostRefusesPaths) {
  const std::string DOS1 = "detamp: path cannot be specified with DOS 1.1\n";
  // A drive letter alone does not count as a path, in the input or in the output.
  EXPECT_EQ(refusal({"b:in.dat"}, 1), "accepted");
  EXPECT_EQ(refusal({"b:in.dat", "a:"}, 1), "accepted");
  EXPECT_EQ(refusal({"\\arc\\in.dat"}, 1), DOS1);
  EXPECT_EQ(refusal({"arc/in.dat"}, 1), DOS1);
  EXPECT_EQ(refusal({"in.dat", "a:\\out\\"}, 1), DOS1);
  // The input's path is refused before the options are looked at, the
  // output's after them.
  EXPECT_EQ(refusal({"\\arc\\in.dat", "/x"}, 1), DOS1);
  // Both words are wrong here, yet only the option is reported.
  EXPECT_EQ(refusal({"in.dat", "a:\\out\\", "/x"}, 1), "detamp: invalid parameter \"/x\"\n");
  EXPECT_EQ(refusal({"\\arc\\in.dat", "a:\\out\\"}, 2), "accepted");
}

}  // namespace
}  // namespace detamp
