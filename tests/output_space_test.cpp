// The disk space of an output: blocks reserved for it up front, as many as
// its map has, are given back when the output comes out shorter.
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
using test::withCrLf;

// Whether the file system at `dir` can reserve blocks past a file's end:
// where it cannot, nothing is reserved and nothing is left to give back.
bool reservesBlocks(const TempDir& dir) {
  const std::string probe = dir.file("probe");
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool reserved = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 1 << 20) == 0;
  ::close(fd);
  ::unlink(probe.c_str());
  return reserved;
}

TEST(OutputSpaceTest, AnOutputShorterThanItsMapKeepsNoSpareBlocks) {
  if (test::runsWindowsTool()) GTEST_SKIP() << "blocks are reserved on Linux only";
  TempDir dir;
  if (!reservesBlocks(dir)) GTEST_SKIP() << "this file system reserves no blocks";
  // The 0x1A ends the input after the object: the output is 30 bytes of a
  // 4 MiB map.
  std::string map = "[POI]\r\nType=0xF000\r\n[END]\r\n\x1a";
  map.resize(4u << 20, 'x');
  test::writeFile(dir.file("map.mp"), map);

  const test::ToolRun run = test::runTool({"map.mp"}, dir.path().string());
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  const std::string output = dir.file("map.mp.vorn.mp");
  EXPECT_EQ(readFile(output), withCrLf("[POI]\nType=0x6800\n[END]\n"));
  struct stat info {};
  ASSERT_EQ(::stat(output.c_str(), &info), 0);
  EXPECT_LE(info.st_blocks * 512, 64 << 10) << "blocks reserved for the whole map were kept";
}

}  // namespace
}  // namespace tarvik
