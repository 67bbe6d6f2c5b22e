// pelmar --demo: the bundled show is found beside the running program (an
// installed prefix before the build folder's layout), and the option does not
// mix with options that name another show.
#include <gtest/gtest.h>

#include "app/demo_folder.h"
#include "app/options.h"
#include "app_test_util.h"

namespace pelmar::testing {
namespace {

// Each case starts from a fresh scratch folder holding placeholder files. The cases show that only
// a folder holding data.bin is accepted, and only under the program's own prefix.
TEST(DemoFolder, FoundBesideTheProgramInstalledLayoutFirst) {
  struct Case {
    const char* name;
    std::vector<const char*> files;  // made below the scratch folder
    const char* program;
    const char* expected;  // below the scratch folder; "" for none
  };
  const Case cases[] = {
      {"installed prefix", {"usr/share/pelmar/demo/data.bin"}, "usr/bin/pelmar", "usr/share/pelmar/demo"},
      {"build folder", {"build/demo/data.bin"}, "build/pelmar", "build/demo"},
      {"both: the installed show wins",
       {"usr/share/pelmar/demo/data.bin", "usr/bin/demo/data.bin"},
       "usr/bin/pelmar",
       "usr/share/pelmar/demo"},
      {"a demo folder without data.bin", {"usr/share/pelmar/demo/solvanth.mp3"}, "usr/bin/pelmar", ""},
      {"the show of another prefix", {"opt/share/pelmar/demo/data.bin"}, "usr/bin/pelmar", ""},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    for (const char* f : c.files) {
      fs::create_directories(fs::path(dir.file(f)).parent_path());
      dir.write(f, {1, 2, 3});
    }
    // An empty expectation means no folder is found, and findDemoFolder returns "".
    const std::string expected = *c.expected ? dir.file(c.expected) : "";
    EXPECT_EQ(findDemoFolder(dir.file(c.program)), expected) << c.name;
  }
}

TEST(DemoFolder, CandidatesAreTheInstalledThenTheBuildLayout) {
  // From /usr/bin/pelmar, the installed layout goes up to the prefix and into share/pelmar/demo.
  // The build layout is a demo folder beside the program. An empty program path gives no
  // candidates.
  EXPECT_EQ(demoFolderCandidates("/usr/bin/pelmar"),
            (std::vector<std::string>{"/usr/share/pelmar/demo", "/usr/bin/demo"}));
  EXPECT_TRUE(demoFolderCandidates("").empty());
}

// --demo fails beside any option that picks another show's data, music or source, whichever comes
// first, and the error names --demo. Output options such as --headless, --shot and --out are
// accepted with it.
TEST(DemoOption, DoesNotMixWithOptionsThatNameAnotherShow) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
  };
  const Case cases[] = {
      {{"--demo"}, true},
      {{"--demo", "--headless", "--shot", "10", "--out", "f"}, true},
      {{"--demo", "--data", "x.bin"}, false},
      {{"--music", "x.mp3", "--demo"}, false},
      {{"--demo", "--watch", "show.json"}, false},
  };
  for (const Case& c : cases) {
    // argv starts with the program's name, as a real command line does, so parseOptions sees the
    // case's arguments from index 1.
    std::vector<char*> argv{const_cast<char*>("pelmar")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    Options o;
    std::string error;
    EXPECT_EQ(parseOptions(int(argv.size()), argv.data(), o, error), c.ok) << c.args.size() << " args: " << error;
    if (c.ok)
      EXPECT_TRUE(o.demo);
    else
      EXPECT_NE(error.find("--demo"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace pelmar::testing
