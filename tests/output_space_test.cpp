// The disk space of an output: blocks reserved for it up front, as many as
// its map has, are given back when the output comes out shorter, and an
// older output's blocks go with it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/process.h"
#include "tests/test_support.h"

namespace tarvik {
namespace {

using test::readFile;
using test::TempDir;

// Whether the file system at `dir` can reserve blocks past a file's end:
// where it cannot, nothing is reserved and nothing is left to give back.
bool reservesBlocks(const TempDir& dir) {
#if defined(__linux__)
  const std::string probe = dir.file("probe");
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool reserved = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 1 << 20) == 0;
  ::close(fd);
  ::unlink(probe.c_str());
  return reserved;
#else
  (void)dir;
  return false;
#endif
}

std::string repeated(std::string_view text, size_t times) {
  std::string result;
  for (size_t i = 0; i < times; ++i) result += text;
  return result;
}

struct SpaceCase {
  const char* name;
  std::string map;
  std::string output;
};

// Maps of about 2 MiB, so that spare blocks would show.
constexpr size_t kLines = 120000;
const SpaceCase kSpaceCases[] = {
    {"an LF map, whose output is longer", repeated("; a comment line\n", kLines),
     repeated("; a comment line\r\n", kLines)},
    {"a CR LF map, whose output is as long", repeated("; a comment line\r\n", kLines),
     repeated("; a comment line\r\n", kLines)},
    {"lone CRs, which are dropped", repeated("; a\rb\rc\rd\r\n", 2 * kLines),
     repeated("; abcd\r\n", 2 * kLines)},
    {"a 0x1A after the first line", "; a comment line\r\n\x1a" + std::string(2u << 20, 'x'),
     "; a comment line\r\n"},
    {"an empty map", "", ""},
};

TEST(OutputSpaceTest, AnOutputKeepsOnlyTheBlocksItFills) {
  if (test::runsWindowsTool()) GTEST_SKIP() << "blocks are reserved on Linux only";
  if (!reservesBlocks(TempDir())) GTEST_SKIP() << "this file system reserves no blocks";
  for (const SpaceCase& c : kSpaceCases) {
    for (const bool olderOutput : {false, true}) {
      const std::string name = std::string(c.name) + (olderOutput ? ", over a longer output" : "");
      TempDir dir;
      test::writeFile(dir.file("map.mp"), c.map);
      const std::string output = dir.file("map.mp.vorn.mp");
      if (olderOutput) test::writeFile(output, std::string(5u << 20, 'z'));

      const test::ToolRun run = test::runTool({"map.mp"}, dir.path().string());
      ASSERT_EQ(run.exitStatus, 0) << name << "\n" << run.output;
      EXPECT_EQ(readFile(output), c.output) << name;
      struct stat info {};
      ASSERT_EQ(::stat(output.c_str(), &info), 0) << name;
      // A file system may round its allocation up, but not by a map's worth.
      constexpr off_t kSlack = 64 << 10;
      EXPECT_LE(info.st_blocks * 512, info.st_size + kSlack) << name;
    }
  }
}

}  // namespace
}  // namespace tarvik
