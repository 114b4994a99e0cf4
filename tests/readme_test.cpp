// The runs that README.md shows, against the tool: each example of the form
//
//     $ tarvik ARGS
//     every line it prints
//     $
//
// is run in a folder that holds a map named roads.mp, and must print exactly
// those lines (with CR LF ends), empty ones included.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/process.h"
#include "tests/test_support.h"

namespace tarvik {
namespace {

struct ShownRun {
  std::vector<std::string> args;
  std::string output;  // with LF line ends
};

// The examples of `readme`, in order: indented blocks whose first line is a
// command of the tool and whose last is a bare prompt.
std::vector<ShownRun> shownRuns(const std::string& readme) {
  constexpr std::string_view kIndent = "    ";
  constexpr std::string_view kCommand = "    $ tarvik ";
  std::vector<ShownRun> runs;
  std::istringstream lines(readme);
  std::string line;
  bool inRun = false;
  ShownRun run;
  while (std::getline(lines, line)) {
    if (!inRun) {
      if (line.starts_with(kCommand)) {
        run = ShownRun{};
        std::istringstream words(line.substr(kCommand.size()));
        std::string word;
        while (words >> word) run.args.push_back(word);
        inRun = true;
      }
    } else if (line == "    $") {
      runs.push_back(run);
      inRun = false;
    } else if (line.empty() || line.starts_with(kIndent)) {
      run.output += (line.empty() ? line : line.substr(kIndent.size())) + "\n";
    } else {
      ADD_FAILURE() << "an example of README.md ends without a prompt: " << line;
      inRun = false;
    }
  }
  EXPECT_FALSE(inRun) << "README.md ends inside an example";
  return runs;
}

TEST(ReadmeTest, TheRunsShownPrintWhatTheToolPrints) {
  const std::vector<ShownRun> runs =
      shownRuns(test::readFile(std::string(TARVIK_SOURCE_DIR) + "/README.md"));
  // A success and a failure, at least.
  ASSERT_GE(runs.size(), 2u) << "README.md shows fewer runs than it did";
  for (const ShownRun& run : runs) {
    std::string name = "tarvik";
    for (const std::string& arg : run.args) name += " " + arg;
    test::TempDir dir;
    test::writeFile(dir.file("roads.mp"), "[POLYLINE]\nType=0x3d\n[END]\n");
    const test::ToolRun done = test::runTool(run.args, dir.path().string());
    EXPECT_EQ(done.output, test::withCrLf(run.output)) << name;
  }
}

}  // namespace
}  // namespace tarvik
