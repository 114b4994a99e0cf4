// End-to-end runs of the built binary: the exact bytes it prints and writes,
// its exit status, and what it leaves on disk. Every outcome of run control,
// which failures wait included, is tested in-process (tests/run_test.cpp);
// what is here is what only the binary shows: the command line as the
// platform hands it over, real files and paths, and real faults.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/process.h"
#include "tests/test_support.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using test::fileNames;
using test::readFile;
using test::runTool;
using test::TempDir;
using test::ToolRun;
using test::withCrLf;
using test::writeFile;

const std::string kBanner = withCrLf(test::kBannerText);

std::string announced(const std::string& input) {
  return withCrLf(test::announcedText(input));
}

std::string succeeded(const std::string& input) {
  return withCrLf(test::succeededText(input));
}

// No argument at all, an argument that ends in a blank (which must survive
// the Windows command line) and a map missing on disk.
TEST(ToolTest, EarlyFailuresTouchNoFile) {
  const std::string usage = withCrLf(test::kUsageText);
  const std::string badMaxType = withCrLf("Error in MaxCity\n\n");
  const std::string cannotOpenInput = withCrLf("Cannot open input file\n\n");
  const struct {
    std::vector<std::string> args;
    std::string output;
  } cases[] = {
      {{}, kBanner + usage},
      {{"-c", "0x0c00 ", "map.mp"}, kBanner + badMaxType},
      {{"missing.mp"}, kBanner + cannotOpenInput},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeFile(dir.file("map.mp"), "[POI]\nType=0xF000\n[END]\n");
    const ToolRun run = runTool(c.args, dir.path());
    const std::string name = c.args.empty() ? "(no arguments)" : c.args.back();
    EXPECT_EQ(run.exitStatus, 1) << name;
    EXPECT_EQ(run.output, c.output) << name;
    EXPECT_EQ(fileNames(dir), std::vector<std::string>{"map.mp"}) << name;
  }
}

TEST(ToolTest, PrintsPathsAsTheyAre) {
  std::vector<std::string> names = {"100%s %n %%.mp"};
  // Wine decodes a Unix command line as UTF-8 before a Windows program sees
  // it, so a name that is not UTF-8 reaches only the native tool intact.
  if (!test::runsWindowsTool()) names.emplace_back("\xE9t\xE9 %d.mp");
  for (const std::string& name : names) {
    TempDir dir;
    writeFile(dir.file(name), "x\n");
    const ToolRun run = runTool({name}, dir.path());
    EXPECT_EQ(run.exitStatus, 0) << name;
    EXPECT_EQ(run.output, succeeded(name)) << name;
    EXPECT_EQ(readFile(dir.file(name + ".vorn.mp")), "x\r\n") << name;
  }
}

TEST(ToolTest, WritesTheExactBytes) {
  const std::string line70000(70000, 'q');
  const std::string line65535(65535, 'r');
  const struct {
    const char* name;
    std::vector<std::string> switches;
    std::string input;
    std::string output;
  } cases[] = {
      {"empty input", {}, "", ""},
      {"LF line ends become CR LF", {}, "a\nb\n", "a\r\nb\r\n"},
      {"CR LF line ends stay", {}, "a\r\nb\r\n", "a\r\nb\r\n"},
      {"lone CRs disappear", {}, "a\rb\r\n\rc", "ab\r\nc"},
      {"no final line feed: nothing is added or repeated", {}, "a\nlast", "a\r\nlast"},
      {"0x1A ends the input",
       {},
       "a\r\nb\x1a"
       "c\r\n",
       "a\r\nb"},
      {"NUL bytes pass and hide nothing",
       {},
       std::string("a\0b\n\0c", 6),
       std::string("a\0b\r\n\0c", 7)},
      {"a 70,000-byte line is reproduced", {}, line70000 + "\n", line70000 + "\r\n"},
      {"a 65,535-byte line is reproduced", {}, line65535 + "\r\n", line65535 + "\r\n"},
      {"a Type line without line feed gains one",
       {},
       "[POLYLINE]\nType=0x3d",
       "[POLYLINE]\r\nType=0x2D\r\n"},
      {"a window that is no integer passes unchanged",
       {"-c", "0xFFFF"},
       "[POI]\nLabel=Type A\nType=0x2f ; x\nTypeSet=GARMIN\nTYPE\n[END]\n",
       "[POI]\r\nLabel=Type A\r\nType=0x2f ; x\r\nTypeSet=GARMIN\r\nTYPE\r\n[END]\r\n"},
      {"-C 3072 marks like -c 0xc00",
       {"-C", "3072"},
       "[POI]\nType=0x0c00\n",
       "[POI]\r\nType=0x0c00\r\nCity=Y\r\n"},
      {"-city counts as the switch",
       {"-city", "0x0c00"},
       "[POI]\nType=0x0c00\n",
       "[POI]\r\nType=0x0c00\r\nCity=Y\r\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeFile(dir.file("in.mp"), c.input);
    std::vector<std::string> args = c.switches;
    args.emplace_back("in.mp");
    const ToolRun run = runTool(args, dir.path());
    EXPECT_EQ(run.exitStatus, 0) << c.name;
    EXPECT_EQ(run.output, succeeded("in.mp")) << c.name;
    EXPECT_EQ(readFile(dir.file("in.mp.vorn.mp")), c.output) << c.name;
    EXPECT_EQ(readFile(dir.file("in.mp")), c.input) << c.name;
  }
}

// TARVIK_VECTOR_SET: a set the build has is used with no note; an unknown
// name gets one line on standard error, and the conversion is the same.
TEST(ToolTest, AForcedVectorSetIsUsedOrNoted) {
  const std::string input = "[POI]\nType=0xF000\nData0=(" + std::string(300, '1') + ")\n[END]\n";
  const struct {
    const char* value;
    std::string note;  // what standard error starts with
  } cases[] = {
      {"baseline", ""},
      {"avx-512", "tarvik: TARVIK_VECTOR_SET=avx-512: no such set (this build has "},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeFile(dir.file("in.mp"), input);
    std::vector<std::string> command = {
        "env", std::string("TARVIK_VECTOR_SET=") + c.value, "sh", "-c", "exec \"$@\" 2>&1", "sh"};
    for (const std::string& word : test::toolCommand({"in.mp"})) command.push_back(word);
    const ToolRun run = test::runCommand(command, dir.path());
    EXPECT_EQ(run.exitStatus, 0) << c.value;
    // Standard error shares the pipe with standard output, in an order that
    // the platform's buffering decides: the note is looked for anywhere.
    std::string output = run.output;
    const size_t note = output.find("tarvik: TARVIK_VECTOR_SET=");
    if (c.note.empty()) {
      EXPECT_EQ(note, std::string::npos) << output;
    } else {
      ASSERT_NE(note, std::string::npos) << output;
      const size_t lineEnd = output.find('\n', note);
      ASSERT_NE(lineEnd, std::string::npos) << output;
      EXPECT_EQ(output.substr(note, c.note.size()), c.note) << c.value;
      output.erase(note, lineEnd + 1 - note);
    }
    EXPECT_EQ(output, succeeded("in.mp")) << c.value;
    EXPECT_EQ(readFile(dir.file("in.mp.vorn.mp")),
              "[POI]\r\nType=0x6800\r\nData0=(" + std::string(300, '1') + ")\r\n[END]\r\n")
        << c.value;
  }
}

TEST(ToolTest, ArgumentsAfterTheInputAreIgnored) {
  TempDir dir;
  writeFile(dir.file("roads.mp"), "[POI]\nType=0x0b00\n");
  const ToolRun run = runTool({"roads.mp", "-c", "0x0c00"}, dir.path());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(readFile(dir.file("roads.mp.vorn.mp")), "[POI]\r\nType=0x0b00\r\n");
}

TEST(ToolTest, ASecondRunOverwritesTheFirstOutput) {
  TempDir dir;
  writeFile(dir.file("roads.mp.vorn.mp"), std::string(5000, 'z'));
  writeFile(dir.file("roads.mp"), "one\n");
  EXPECT_EQ(runTool({"roads.mp"}, dir.path()).exitStatus, 0);
  writeFile(dir.file("roads.mp"), "two\n");
  EXPECT_EQ(runTool({"roads.mp"}, dir.path()).exitStatus, 0);
  EXPECT_EQ(readFile(dir.file("roads.mp.vorn.mp")), "two\r\n");
}

TEST(ToolTest, ConvertsTheExampleMap) {
  const std::string examples = std::string(TARVIK_SOURCE_DIR) + "/examples/";
  const struct {
    std::vector<std::string> switches;
    const char* expected;
  } cases[] = {{{}, "sample.expected.mp"}, {{"-c", "0x0c00"}, "sample.cities.expected.mp"}};
  for (const auto& c : cases) {
    TempDir dir;
    fs::copy_file(examples + "sample.mp", dir.file("sample.mp"));
    std::vector<std::string> args = c.switches;
    args.emplace_back("sample.mp");
    EXPECT_EQ(runTool(args, dir.path()).exitStatus, 0);
    EXPECT_EQ(readFile(dir.file("sample.mp.vorn.mp")), readFile(examples + c.expected))
        << c.expected;
  }
}

// Faults on real files: each prints its message after the banner (and the
// announcements, once both files are open) and ends with status 1.
TEST(ToolTest, ReportsFileFaults) {
  const std::string cannotOpenInput = withCrLf("Cannot open input file\n\n");
  const std::string cannotOpenOutput = withCrLf("Cannot open output file\n\n");
  const std::string map = "[POI]\r\nType=0xF000\r\n[END]\r\n";
  const struct {
    const char* name;
    void (*prepare)(const TempDir&);
    std::string output;
  } cases[] = {
      {"the input is a directory",
       [](const TempDir& d) {
         fs::remove(d.file("map.mp"));
         fs::create_directory(d.file("map.mp"));
       },
       kBanner + cannotOpenInput},
      {"the output is a directory",
       [](const TempDir& d) { fs::create_directory(d.file("map.mp.vorn.mp")); },
       kBanner + cannotOpenOutput},
      {"the output is a link to the input",
       [](const TempDir& d) { fs::create_symlink("map.mp", d.file("map.mp.vorn.mp")); },
       kBanner + cannotOpenOutput},
      {"the output is a hard link to the input",
       [](const TempDir& d) { fs::create_hard_link(d.file("map.mp"), d.file("map.mp.vorn.mp")); },
       kBanner + cannotOpenOutput},
      {"the disk is full",
       [](const TempDir& d) { fs::create_symlink("/dev/full", d.file("map.mp.vorn.mp")); },
       kBanner + announced("map.mp") + withCrLf("Cannot write output file\n\n")},
      {"the input cannot be read",
       [](const TempDir& d) {
         fs::remove(d.file("map.mp"));
         fs::create_symlink("/proc/self/mem", d.file("map.mp"));
       },
       kBanner + announced("map.mp") + withCrLf("Cannot read input file\n\n")},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeFile(dir.file("map.mp"), map);
    c.prepare(dir);
    const ToolRun run = runTool({"map.mp"}, dir.path());
    EXPECT_EQ(run.exitStatus, 1) << c.name;
    EXPECT_EQ(run.output, c.output) << c.name;
    if (fs::is_regular_file(fs::symlink_status(dir.file("map.mp")))) {
      EXPECT_EQ(readFile(dir.file("map.mp")), map) << c.name;
    }
  }
}

// Started with standard streams closed, the tool must not let its files take
// their numbers: with standard input and output closed, the map and its
// output would open as descriptors 0 and 1, and messages longer than the
// console's buffer would go into the output. The path is long enough that
// the announcements alone outgrow that buffer before the map is converted.
TEST(ToolTest, ClosedStandardStreamsGetNoFileOfTheRun) {
  if (test::runsWindowsTool()) GTEST_SKIP() << "descriptors 0 to 2 are POSIX's";
  const std::string map = "[POI]\nType=0xF000\n[END]\n";
  const std::string converted = "[POI]\r\nType=0x6800\r\n[END]\r\n";
  const struct {
    const char* name;
    std::vector<int> closed;
  } cases[] = {
      {"input and output", {0, 1}},
      {"all three", {0, 1, 2}},
      {"output alone", {1}},
      {"input alone", {0}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    fs::path folder;
    for (int i = 0; i < 9; ++i) folder /= std::string(250, static_cast<char>('a' + i));
    fs::create_directories(dir.path() / folder);
    const std::string input = (folder / "map.mp").string();
    writeFile((dir.path() / input).string(), map);
    const ToolRun run = runTool({input}, dir.path(), 20, c.closed);
    EXPECT_EQ(run.exitStatus, 0) << c.name;
    EXPECT_EQ(readFile((dir.path() / input).string()), map) << c.name;
    EXPECT_EQ(readFile((dir.path() / input).string() + ".vorn.mp"), converted) << c.name;
    if (c.closed == std::vector<int>{0}) {
      EXPECT_EQ(run.output, succeeded(input)) << c.name;
    }
  }
}

TEST(ToolTest, AFailedOpenDoesNotWaitWithoutATerminal) {
  TempDir dir;
  const ToolRun run = runTool({"missing.mp"}, dir.path(), 5);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_LT(run.seconds, 2.0);
}

}  // namespace
}  // namespace tarvik
