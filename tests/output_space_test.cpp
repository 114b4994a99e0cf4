// The disk space of an output: blocks reserved ahead of its writes, never
// more than its map's size, are given back when it is committed, an older
// output's blocks go with it, and two runs side by side on one map leave
// its exact output.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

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

// The blocks of the new file a run writes, found through the run's open
// descriptors while it is held in its first write: never more reserved
// than its map's size, however small the map. `*found` tells whether the
// file was found.
off_t blocksOfNewFile(pid_t pid, const std::string& folder, bool* found) {
  *found = false;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    const bool newFile = target.find("map.mp.vorn.mp") != std::string::npos ||
                         target.find("/#") != std::string::npos;
    if (target.rfind(folder + "/", 0) != 0 || !newFile) continue;
    struct stat info {};
    if (::stat(entry.path().c_str(), &info) != 0) continue;
    *found = true;
    return info.st_blocks * 512;
  }
  return 0;
}

TEST(OutputSpaceTest, ARunReservesNoMoreThanItsMapsSize) {
  if (test::runsWindowsTool()) GTEST_SKIP() << "blocks are reserved on Linux only";
  if (!reservesBlocks(TempDir())) GTEST_SKIP() << "this file system reserves no blocks";
  for (const size_t mapSize : {size_t{18} << 10, size_t{3} << 20}) {
    TempDir dir;
    test::writeFile(dir.file("map.mp"), commentMap(mapSize));
    const int pid =
        test::startTool({"map.mp"}, dir.path().string(), test::slowCallsEnvironment("write=300"));
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ::kill(pid, SIGSTOP);
    const int stopped = waitForStopOrEnd(pid, 5);
    if (stopped == -1) test::killGroup(pid);
    ASSERT_NE(stopped, -1);
    bool found = false;
    const off_t blocks = blocksOfNewFile(pid, dir.path().string(), &found);
    // A run that ended has been waited for, and its number is no longer its
    // own to signal.
    if (WIFSTOPPED(stopped)) {
      ::kill(pid, SIGKILL);
      ::kill(pid, SIGCONT);
      ::waitpid(pid, nullptr, 0);
    }
    EXPECT_TRUE(found) << "a map of " << mapSize << " bytes";
    EXPECT_LE(blocks, static_cast<off_t>(mapSize) + kSlack) << "a map of " << mapSize << " bytes";
    EXPECT_EQ(test::fileNames(dir), std::vector<std::string>{"map.mp"});
  }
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
    if (status == -1) test::killGroup(pid);
  }
  const std::string written = readFile(output);
  EXPECT_EQ(written.size(), map.size());
  const size_t wrong = written.find_first_of(std::string(1, '\0'));
  EXPECT_TRUE(written == map) << "first NUL byte at " << static_cast<long long>(wrong);
}

}  // namespace
}  // namespace tarvik
