// The disk space of an output: blocks reserved a step ahead of its writes
// are given back when it is closed, an older output's blocks go with it, a
// run cut short leaves at most a step reserved, and two runs side by side
// on one map leave its exact output.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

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

// A file system may round its allocation up, but not by a map's worth.
constexpr off_t kSlack = 64 << 10;

// How many bytes of blocks the file at `path` holds past its end; -1 if it
// cannot be read.
off_t blocksPastEnd(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return -1;
  return info.st_blocks * 512 - info.st_size;
}

// What an output may hold before the run.
enum class Older { None, Longer, EmptyWithBlocks };

TEST(OutputSpaceTest, AnOutputKeepsOnlyTheBlocksItFills) {
  if (test::runsWindowsTool()) GTEST_SKIP() << "blocks are reserved on Linux only";
  if (!reservesBlocks(TempDir())) GTEST_SKIP() << "this file system reserves no blocks";
  const struct {
    Older kind;
    const char* name;
  } olderOutputs[] = {
      {Older::None, ""},
      {Older::Longer, ", over a longer output"},
      // what a run killed before its first write leaves
      {Older::EmptyWithBlocks, ", over an empty output that holds blocks"},
  };
  for (const SpaceCase& c : kSpaceCases) {
    for (const auto& older : olderOutputs) {
      const std::string name = std::string(c.name) + older.name;
      TempDir dir;
      test::writeFile(dir.file("map.mp"), c.map);
      const std::string output = dir.file("map.mp.vorn.mp");
      if (older.kind == Older::Longer) test::writeFile(output, std::string(5u << 20, 'z'));
      if (older.kind == Older::EmptyWithBlocks) {
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << name;
        ASSERT_EQ(::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 5 << 20), 0) << name;
        ::close(fd);
      }

      const test::ToolRun run = test::runTool({"map.mp"}, dir.path().string());
      ASSERT_EQ(run.exitStatus, 0) << name << "\n" << run.output;
      EXPECT_EQ(readFile(output), c.output) << name;
      EXPECT_LE(blocksPastEnd(output), kSlack) << name;
    }
  }
}

// A map of CR LF comment lines of at least `bytes` bytes, its own output.
std::string commentMap(size_t bytes) {
  return repeated("; a comment line of a map that is long enough\r\n", bytes / 47 + 1);
}

// Waits up to `seconds` for the process `pid` to stop or end; returns its
// wait status, or -1.
int waitForStopOrEnd(pid_t pid, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, &status, WUNTRACED | WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return -1;
}

// The reservation runs at most one step ahead of what is written: the
// output is looked at while the run is stopped at several moments, and
// after it is killed.
TEST(OutputSpaceTest, ARunCutShortLeavesAtMostAStepReserved) {
  if (test::runsWindowsTool()) GTEST_SKIP() << "blocks are reserved on Linux only";
  if (!reservesBlocks(TempDir())) GTEST_SKIP() << "this file system reserves no blocks";
  // The step of platform/file_posix.cpp, and the tool's largest write.
  constexpr off_t kStep = 8 << 20;
  constexpr off_t kWrite = 256 << 10;
  TempDir dir;
  test::writeFile(dir.file("map.mp"), commentMap(32u << 20));
  const std::string output = dir.file("map.mp.vorn.mp");
  // Slow writes, so that the run lasts long enough to be looked at.
  const int pid =
      test::startTool({"map.mp"}, dir.path().string(), test::slowCallsEnvironment("write=4"));
  ASSERT_GT(pid, 0);
  int looks = 0;
  for (int attempt = 0; attempt < 400 && looks < 5; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ::kill(pid, SIGSTOP);
    const int status = waitForStopOrEnd(pid, 5);
    ASSERT_TRUE(status != -1 && WIFSTOPPED(status)) << "the run ended too soon";
    struct stat info {};
    if (::stat(output.c_str(), &info) == 0 && info.st_size > 0) {
      ++looks;
      EXPECT_LE(blocksPastEnd(output), kStep + kWrite + kSlack)
          << "at " << info.st_size << " bytes written";
    }
    ::kill(pid, SIGCONT);
  }
  EXPECT_EQ(looks, 5);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  EXPECT_LE(blocksPastEnd(output), kStep + kWrite + kSlack) << "after SIGKILL";
}

// Two runs on one map at once, the second started as the first has written
// its output and is about to cut it to its length at close, slowed there
// (its fstat and ftruncate take 200 ms each) while the second writes slowly
// on: the output is the map's exact output, and both runs succeed. A cut at
// a size read back from the file would take what the second run wrote
// meanwhile, and its later writes would leave a hole of NUL bytes.
TEST(OutputSpaceTest, TwoRunsSideBySideLeaveTheExactOutput) {
  if (test::runsWindowsTool()) GTEST_SKIP() << "the slowed calls are POSIX";
  TempDir dir;
  const std::string map = commentMap(16u << 20);
  test::writeFile(dir.file("map.mp"), map);
  const std::string output = dir.file("map.mp.vorn.mp");
  const int first = test::startTool({"map.mp"}, dir.path().string(),
                                    test::slowCallsEnvironment("fstat=200,ftruncate=200"));
  ASSERT_GT(first, 0);
  // The first run has written all of its output once the file is as long.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  struct stat info {};
  while ((::stat(output.c_str(), &info) != 0 || info.st_size < static_cast<off_t>(map.size())) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(info.st_size, static_cast<off_t>(map.size())) << "the first run wrote no output";
  const int second =
      test::startTool({"map.mp"}, dir.path().string(), test::slowCallsEnvironment("write=10"));
  ASSERT_GT(second, 0);
  for (const int pid : {first, second}) {
    const int status = waitForStopOrEnd(pid, 30);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (pid == first ? "first" : "second") << " run, wait status " << status;
    if (status == -1) ::kill(pid, SIGKILL);
  }
  const std::string written = readFile(output);
  EXPECT_EQ(written.size(), map.size());
  const size_t wrong = written.find_first_of(std::string(1, '\0'));
  EXPECT_TRUE(written == map) << "first NUL byte at " << static_cast<long long>(wrong);
}

}  // namespace
}  // namespace tarvik
