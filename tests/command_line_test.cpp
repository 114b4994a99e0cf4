/*
 * Checks how an argument list becomes options, an input path or a failure, and how the output path
 * is derived from the input path.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

struct CommandLineCase {
  std::vector<std::string> args;
  // When this is set, the row's remaining fields are placeholders that the loop doesn't compare.
  std::optional<RunFailure> failure;
  bool cityMarking;
  int32_t maxType;
  // Empty when the option and its number use up the arguments: "-c 0x0c00" alone still parses
  // without a failure.
  std::optional<std::string> inputPath;
};

TEST(CommandLineTest, TestsOnlyTheFirstTwoCharacters) {
  // "-city" counts as "-c", while "-x" and "-" are taken as input paths. An option after the path
  // is ignored, and 0xFFFFFFFF wraps to -1.
  const CommandLineCase cases[] = {
      {{}, RunFailure::NoArguments, false, 0, std::nullopt},
      {{"roads.mp"}, std::nullopt, false, 0, "roads.mp"},
      {{"-c", "0x0c00", "roads.mp"}, std::nullopt, true, 0xC00, "roads.mp"},
      {{"-C", "3072", "roads.mp"}, std::nullopt, true, 0xC00, "roads.mp"},
      {{"-city", "0x0c00", "roads.mp", "extra"}, std::nullopt, true, 0xC00, "roads.mp"},
      {{"-c", "0xFFFFFFFF", "roads.mp"}, std::nullopt, true, -1, "roads.mp"},
      {{"-c", "0x0c00"}, std::nullopt, true, 0xC00, std::nullopt},
      {{"-c"}, RunFailure::BadMaxType, false, 0, std::nullopt},
      {{"-c", "", "roads.mp"}, RunFailure::BadMaxType, false, 0, std::nullopt},
      {{"-c", "12 ", "roads.mp"}, RunFailure::BadMaxType, false, 0, std::nullopt},
      {{"-x"}, std::nullopt, false, 0, "-x"},
      {{"-"}, std::nullopt, false, 0, "-"},
      {{"roads.mp", "-c", "0x0c00"}, std::nullopt, false, 0, "roads.mp"},
  };
  for (const CommandLineCase& c : cases) {
    const CommandLine line = parseCommandLine(c.args);
    const std::string name = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(line.failure, c.failure) << name;
    if (line.failure) continue;
    EXPECT_EQ(line.options.cityMarking, c.cityMarking) << name;
    // Without city marking the limit has no expected value, so the 0 in those rows is not checked.
    if (c.cityMarking) {
      EXPECT_EQ(line.options.maxType, c.maxType) << name;
    }
    EXPECT_EQ(line.inputPath, c.inputPath) << name;
  }
}

TEST(CommandLineTest, TheOutputKeepsTheWholeInputName) {
  // The suffix follows the existing extension instead of replacing it.
  EXPECT_EQ(outputPathFor("roads.mp"), "roads.mp.vorn.mp");
  EXPECT_EQ(outputPathFor("dir.x/ROADS"), "dir.x/ROADS.vorn.mp");
}

}  // namespace
}  // namespace tarvik
