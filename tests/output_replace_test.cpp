// What the output's name holds while runs write it, fail, are killed or race
// one another: at every moment what it held before the run, or one run's
// whole conversion, and never a file of the run's own left beside it.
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

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

const std::vector<std::string> kMapAndOutput = {"map.mp", "map.mp.vorn.mp"};
constexpr std::string_view kOldOutput = "an older output, which a failed run must keep\r\n";

// A map of `objects` points of the Belmora set, and its conversion.
std::string pointMap(size_t objects, std::string_view type = "0xF000") {
  std::string map;
  for (size_t i = 0; i < objects; ++i) {
    map += "[POI]\nType=" + std::string(type) + "\nLabel=point " + std::to_string(i) + "\n[END]\n";
  }
  return map;
}
std::string converted(size_t objects, std::string_view type = "0x6800") {
  std::string output;
  for (size_t i = 0; i < objects; ++i) {
    output += "[POI]\r\nType=" + std::string(type) + "\r\nLabel=point " + std::to_string(i) +
              "\r\n[END]\r\n";
  }
  return output;
}

// About 4 MiB of map: 16 or so writes, each slowed, make a run last.
constexpr size_t kObjects = 100000;

// Waits up to `seconds` for `pid` to end; returns its wait status, or -1
// after killing it.
int waitForEnd(pid_t pid, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  test::killGroup(pid);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

bool succeeded(int status) {
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A run killed at any moment, by a signal it cannot catch or by one it can,
// leaves the older output as it was, or, once the new file is taking its
// place, the whole conversion, and no other file. The moments: at once,
// while it writes, and while it gives the new file its name (the link or
// the rename slowed), where every signal that can be caught waits until the
// name is given. Where the system cannot make a file with no name, the
// run's own file has a name from the start, which every signal that can be
// caught removes, even one that comes as the file is made.
TEST(OutputReplaceTest, AKilledRunLeavesTheOlderOutputOrTheWholeConversion) {
  if (test::runsWindowsTool()) GTEST_SKIP() << "the slowed calls are POSIX";
  const std::string map = pointMap(kObjects);
  const std::string conversion = converted(kObjects);
  enum Older { kWith = 1, kWithout = 2, kBoth = 3 };
  const struct {
    const char* name;
    int signal;
    int afterMs;
    const char* slowCalls;
    int olders;
    bool convertedWhole;  // the run gives its file the output's name first
  } cases[] = {
      {"SIGKILL at once", SIGKILL, 0, "write=30", kBoth, false},
      {"SIGKILL while writing", SIGKILL, 150, "write=30", kBoth, false},
      {"SIGKILL later while writing", SIGKILL, 400, "write=30", kBoth, false},
      {"SIGTERM while writing", SIGTERM, 150, "write=30", kBoth, false},
      {"SIGKILL while the new output is linked to its name", SIGKILL, 300, "linkat=2000", kWithout,
       false},
      {"SIGTERM while the new file is linked beside the older", SIGTERM, 300, "linkat=2000", kWith,
       true},
      {"SIGTERM while the new file is renamed over the older", SIGTERM, 300, "renameat=2000", kWith,
       true},
      {"SIGINT while writing, with no unnamed files", SIGINT, 150, "write=30,tmpfile=refused",
       kBoth, false},
      {"SIGTERM as the named file is made", SIGTERM, 300, "created=1000,tmpfile=refused", kBoth,
       false},
      {"SIGPIPE as the named file is made", SIGPIPE, 300, "created=1000,tmpfile=refused", kBoth,
       false},
      {"SIGHUP while renaming, with no unnamed files", SIGHUP, 300, "renameat=2000,tmpfile=refused",
       kBoth, true},
  };
  for (const auto& c : cases) {
    for (const bool olderOutput : {true, false}) {
      if ((c.olders & (olderOutput ? kWith : kWithout)) == 0) continue;
      const std::string name = std::string(c.name) + (olderOutput ? ", over an older output" : "");
      TempDir dir;
      writeFile(dir.file("map.mp"), map);
      if (olderOutput) writeFile(dir.file("map.mp.vorn.mp"), kOldOutput);
      const int pid =
          test::startTool({"map.mp"}, dir.path().string(), test::slowCallsEnvironment(c.slowCalls));
      ASSERT_GT(pid, 0) << name;
      std::this_thread::sleep_for(std::chrono::milliseconds(c.afterMs));
      ::kill(pid, c.signal);
      const int status = waitForEnd(pid, 20);
      EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
          << name << ": the run ended before the signal, wait status " << status;
      if (c.convertedWhole) {
        EXPECT_EQ(test::fileNames(dir), kMapAndOutput) << name;
        EXPECT_TRUE(readFile(dir.file("map.mp.vorn.mp")) == conversion) << name;
      } else if (olderOutput) {
        EXPECT_EQ(test::fileNames(dir), kMapAndOutput) << name;
        EXPECT_EQ(readFile(dir.file("map.mp.vorn.mp")), kOldOutput) << name;
      } else {
        EXPECT_EQ(test::fileNames(dir), std::vector<std::string>{"map.mp"}) << name;
      }
    }
  }
}

// A signal that the run was started with ignored (nohup) stays ignored, with
// the run's own file named or not: the run goes on to its end.
TEST(OutputReplaceTest, ASignalIgnoredFromTheStartEndsNoRun) {
  if (test::runsWindowsTool()) GTEST_SKIP() << "POSIX signals";
  for (const char* calls : {"write=30", "write=30,tmpfile=refused"}) {
    TempDir dir;
    writeFile(dir.file("map.mp"), pointMap(kObjects / 4));
    writeFile(dir.file("map.mp.vorn.mp"), kOldOutput);
    const int pid =
        test::startCommand({"/bin/sh", "-c", "trap '' HUP && exec \"$0\" map.mp", test::toolPath()},
                           dir.path().string(), test::slowCallsEnvironment(calls));
    ASSERT_GT(pid, 0) << calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ::kill(pid, SIGHUP);
    EXPECT_TRUE(succeeded(waitForEnd(pid, 20))) << calls;
    EXPECT_TRUE(readFile(dir.file("map.mp.vorn.mp")) == converted(kObjects / 4)) << calls;
    EXPECT_EQ(test::fileNames(dir), kMapAndOutput) << calls;
  }
}

// The calls that give the new file its name, or close it, failing: the run
// says it cannot write the output, and leaves the older output, or none,
// and no other file; writes that fall short are retried until whole, and a
// kernel that cannot name a file from its descriptor gets the output all
// the same.
TEST(OutputReplaceTest, FailingCallsLeaveTheOlderOutputAndShortWritesAreRetried) {
  if (test::runsWindowsTool()) GTEST_SKIP() << "the failing calls are POSIX";
  const std::string failed = "Cannot write output file\r\n";
  const struct {
    const char* calls;
    bool older;
    bool fails;
    bool failsToOpen = false;  // "Cannot open output file", before converting
  } cases[] = {
      {"created=full", true, true, true},
      {"created=full", false, true, true},
      {"linkat=fail", false, true},
      {"linkat=fail", true, true},
      {"renameat=fail", true, true},
      {"renameat=fail,tmpfile=refused", true, true},
      {"renameat=fail,tmpfile=refused", false, true},
      {"close=fail", true, true},
      {"close=fail", false, true},
      {"close=fail,tmpfile=refused", true, true},
      {"write=fail", true, true},
      {"write=short", true, false},
      {"write=short,tmpfile=refused", false, false},
      // A kernel that names no file from its descriptor: named through
      // /proc, or, with /proc hidden, made with a name from the start.
      {"kernel=old", false, false},
      {"kernel=old", true, false},
      {"kernel=old,proc=hidden", false, false},
      {"kernel=old,proc=hidden", true, false},
  };
  for (const auto& c : cases) {
    const std::string name = std::string(c.calls) + (c.older ? ", over an older output" : "");
    TempDir dir;
    writeFile(dir.file("map.mp"), pointMap(2000));
    if (c.older) writeFile(dir.file("map.mp.vorn.mp"), kOldOutput);
    const test::ToolRun run = test::runCommand(
        {"env", test::slowCallsEnvironment(c.calls)[0], test::slowCallsEnvironment(c.calls)[1],
         test::slowCallsEnvironment(c.calls)[2], test::toolPath(), "map.mp"},
        dir.path().string());
    EXPECT_EQ(run.exitStatus, c.fails ? 1 : 0) << name << "\n" << run.output;
    if (c.fails) {
      EXPECT_NE(run.output.find(c.failsToOpen ? "Cannot open output file\r\n" : failed),
                std::string::npos)
          << name << "\n"
          << run.output;
      if (c.older) {
        EXPECT_EQ(test::fileNames(dir), kMapAndOutput) << name;
        EXPECT_EQ(readFile(dir.file("map.mp.vorn.mp")), kOldOutput) << name;
      } else {
        EXPECT_EQ(test::fileNames(dir), std::vector<std::string>{"map.mp"}) << name;
      }
    } else {
      EXPECT_EQ(test::fileNames(dir), kMapAndOutput) << name;
      EXPECT_TRUE(readFile(dir.file("map.mp.vorn.mp")) == converted(2000)) << name;
    }
  }
}

// Of two runs side by side, one killed, the other's output is whole, in
// whichever order they started; with both left to end, the one that ends
// last leaves its output. The second map differs from the first, so that a
// mix of the two would show.
TEST(OutputReplaceTest, OfTwoRunsTheOneThatEndsWholeLeavesItsOutput) {
  if (test::runsWindowsTool()) GTEST_SKIP() << "the slowed calls are POSIX";
  for (const bool killFirst : {true, false}) {
    const std::string name = killFirst ? "the first run killed" : "the second run killed";
    TempDir dir;
    writeFile(dir.file("map.mp"), pointMap(kObjects));
    writeFile(dir.file("map.mp.vorn.mp"), kOldOutput);
    const int first =
        test::startTool({"map.mp"}, dir.path().string(), test::slowCallsEnvironment("write=20"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int second =
        test::startTool({"map.mp"}, dir.path().string(), test::slowCallsEnvironment("write=20"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(killFirst ? first : second, SIGKILL);
    const int firstStatus = waitForEnd(first, 30);
    const int secondStatus = waitForEnd(second, 30);
    EXPECT_EQ(succeeded(firstStatus), !killFirst) << name;
    EXPECT_EQ(succeeded(secondStatus), killFirst) << name;
    EXPECT_EQ(test::fileNames(dir), kMapAndOutput) << name;
    EXPECT_TRUE(readFile(dir.file("map.mp.vorn.mp")) == converted(kObjects)) << name;
  }
}

// A map replaced while a run reads it: the run goes on with the map it
// opened, and a run on the new map started meanwhile ends first and leaves
// its own output whole, until the first run ends and leaves its own.
TEST(OutputReplaceTest, AMapReplacedDuringARunGivesOneWholeOutputAtATime) {
  if (test::runsWindowsTool()) GTEST_SKIP() << "the slowed calls are POSIX";
  TempDir dir;
  writeFile(dir.file("map.mp"), pointMap(kObjects));
  const int first =
      test::startTool({"map.mp"}, dir.path().string(), test::slowCallsEnvironment("write=30"));
  ASSERT_GT(first, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  writeFile(dir.file("new.mp"), pointMap(kObjects / 5, "0xF100"));
  fs::rename(dir.file("new.mp"), dir.file("map.mp"));
  const test::ToolRun second = test::runTool({"map.mp"}, dir.path().string());
  EXPECT_EQ(second.exitStatus, 0) << second.output;
  EXPECT_TRUE(readFile(dir.file("map.mp.vorn.mp")) == converted(kObjects / 5, "0x6900"))
      << "the second run's output";
  EXPECT_TRUE(succeeded(waitForEnd(first, 30))) << "the first run";
  EXPECT_TRUE(readFile(dir.file("map.mp.vorn.mp")) == converted(kObjects))
      << "the first run's output";
  EXPECT_EQ(test::fileNames(dir), kMapAndOutput);
}

// The links at the output's name: a symbolic link is followed and the file
// it names replaced, the link kept; a hard link to the older output keeps
// the older bytes, as the output's name now holds a new file.
TEST(OutputReplaceTest, LinksAtTheOutputsName) {
  const std::string map = "[POI]\nType=0xF000\n[END]\n";
  const std::string output = "[POI]\r\nType=0x6800\r\n[END]\r\n";
  // Wine shows a POSIX symbolic link as the file it leads to.
  if (!test::runsWindowsTool()) {
    TempDir dir;
    writeFile(dir.file("map.mp"), map);
    fs::create_directory(dir.file("elsewhere"));
    writeFile(dir.file("elsewhere/real.mp"), kOldOutput);
    fs::create_symlink("elsewhere/real.mp", dir.file("map.mp.vorn.mp"));
    const test::ToolRun run = test::runTool({"map.mp"}, dir.path().string());
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_TRUE(fs::is_symlink(dir.file("map.mp.vorn.mp")));
    EXPECT_EQ(readFile(dir.file("elsewhere/real.mp")), output);
    EXPECT_EQ(test::fileNames(dir),
              (std::vector<std::string>{"elsewhere", "map.mp", "map.mp.vorn.mp"}));
  }
  // A link to an absolute path, from a map given with its folder: the
  // target is found from the root, not from that folder.
  if (!test::runsWindowsTool()) {
    TempDir dir;
    fs::create_directory(dir.file("sub"));
    writeFile(dir.file("sub/map.mp"), map);
    writeFile(dir.file("real.mp"), kOldOutput);
    fs::create_symlink(dir.file("real.mp"), dir.file("sub/map.mp.vorn.mp"));
    const test::ToolRun run = test::runTool({"sub/map.mp"}, dir.path().string());
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(readFile(dir.file("real.mp")), output);
    EXPECT_TRUE(fs::is_symlink(dir.file("sub/map.mp.vorn.mp")));
  }
  {
    TempDir dir;
    writeFile(dir.file("map.mp"), map);
    writeFile(dir.file("map.mp.vorn.mp"), kOldOutput);
    fs::create_hard_link(dir.file("map.mp.vorn.mp"), dir.file("kept.mp"));
    const test::ToolRun run = test::runTool({"map.mp"}, dir.path().string());
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(readFile(dir.file("map.mp.vorn.mp")), output);
    EXPECT_EQ(readFile(dir.file("kept.mp")), kOldOutput);
  }
}

// An output whose name is as long as a name may be (255 bytes): the new
// file's own name is cut short to fit beside it, with or without a file
// with no name, and over an older output.
TEST(OutputReplaceTest, AnOutputNameOfTheLongestLength) {
  const std::string mapName = std::string(247 - 3, 'n') + ".mp";
  const std::string outputName = mapName + ".vorn.mp";
  ASSERT_EQ(outputName.size(), 255u);
  for (const bool unnamed : {true, false}) {
    if (!unnamed && test::runsWindowsTool()) continue;
    const std::string name = unnamed ? "a new file with no name" : "a new file with a name";
    TempDir dir;
    writeFile(dir.file(mapName), "[POI]\nType=0xF000\n[END]\n");
    writeFile(dir.file(outputName), kOldOutput);
    const int pid = test::startTool({mapName}, dir.path().string(),
                                    test::slowCallsEnvironment(unnamed ? "" : "tmpfile=refused"));
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(succeeded(waitForEnd(pid, 20))) << name;
    EXPECT_EQ(readFile(dir.file(outputName)), "[POI]\r\nType=0x6800\r\n[END]\r\n") << name;
    EXPECT_EQ(test::fileNames(dir), (std::vector<std::string>{mapName, outputName})) << name;
  }
}

// An output that is no regular file is written where it stands, as no
// rename can replace a device: /dev/null takes the whole conversion.
TEST(OutputReplaceTest, ADeviceAtTheOutputsNameIsWrittenInPlace) {
  if (test::runsWindowsTool()) GTEST_SKIP() << "POSIX devices";
  TempDir dir;
  writeFile(dir.file("map.mp"), pointMap(10));
  fs::create_symlink("/dev/null", dir.file("map.mp.vorn.mp"));
  const test::ToolRun run = test::runTool({"map.mp"}, dir.path().string());
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_TRUE(fs::is_symlink(dir.file("map.mp.vorn.mp")));
  EXPECT_EQ(test::fileNames(dir), kMapAndOutput);
}

// Runs with less and less address space: each either converts the map or
// says that memory ran out, with status 1 and the older output as it was,
// and never ends on a signal (an abort when even the exception that reports
// it cannot be made). The limits go in fine steps from the lowest at which
// the program loads, where the failures come in every step of the run's
// start, then in coarse ones. (A limit too low for the program to load at
// all shows no banner, and tells nothing.)
TEST(OutputReplaceTest, ARunOutOfMemorySaysSoAndLeavesTheOlderOutput) {
  if (test::runsWindowsTool()) GTEST_SKIP() << "ulimit is POSIX";
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer reserves more address space than any limit here";
#endif
  const std::string map = pointMap(1000);
  const std::string memoryMessage = "\r\nNot enough memory\r\n\r\n";
  int outOfMemory = 0;
  int converted = 0;
  int loadsFrom = 0;
  for (int kib = 1000; kib <= 16000; kib += loadsFrom == 0 || kib >= loadsFrom + 800 ? 250 : 4) {
    const std::string name = "ulimit -v " + std::to_string(kib);
    TempDir dir;
    writeFile(dir.file("map.mp"), map);
    writeFile(dir.file("map.mp.vorn.mp"), kOldOutput);
    const test::ToolRun run = test::runCommand(
        {"/bin/sh", "-c", "ulimit -v " + std::to_string(kib) + " && exec \"$0\" map.mp",
         test::toolPath()},
        dir.path().string());
    if (run.exitStatus == 127 && run.output.empty()) continue;  // the loader gave up
    if (loadsFrom == 0) {
      // Back to the last coarse step below, now in fine steps.
      loadsFrom = kib - 250;
      kib = loadsFrom - 4;
      continue;
    }
    EXPECT_EQ(run.signal, 0) << name << "\n" << run.output;
    EXPECT_NE(run.output.find("Tarvik. v.0.1"), std::string::npos) << name << "\n" << run.output;
    if (run.exitStatus == 0) {
      ++converted;
      continue;
    }
    ++outOfMemory;
    EXPECT_EQ(run.exitStatus, 1) << name;
    EXPECT_NE(run.output.find(memoryMessage), std::string::npos) << name << "\n" << run.output;
    EXPECT_EQ(readFile(dir.file("map.mp.vorn.mp")), kOldOutput) << name;
    EXPECT_EQ(test::fileNames(dir), kMapAndOutput) << name;
  }
  EXPECT_GT(outOfMemory, 0) << "no limit let the program start and then ran out";
  EXPECT_GT(converted, 0) << "no limit let the run convert the map";
}

// As a user other than root, for whom permissions hold: `setpriv` runs the
// tool as the user and group `nobody` (65534), in a folder the test gives
// that user or not.
class AsUser {
 public:
  static bool available() { return ::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) == 0; }
  static test::ToolRun run(const std::vector<std::string>& args, const std::string& workDir,
                           const std::string& groups = "") {
    std::vector<std::string> command = {"setpriv", "--reuid=65534", "--regid=65534"};
    command.push_back(groups.empty() ? "--clear-groups" : "--groups=" + groups);
    for (const std::string& word : test::toolCommand(args)) command.push_back(word);
    return test::runCommand(command, workDir);
  }
};

void giveTo(const std::string& path, uid_t owner, gid_t group, mode_t mode) {
  ASSERT_EQ(::chown(path.c_str(), owner, group), 0) << path;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// Folders where a new file cannot take the output's place, run as a user
// whom permissions bind. Where the folder refuses a new file, an output
// there that the user may write is written in place; so is one that a
// sticky folder (/tmp) lets the user write but not replace. An output the
// user may not write is not replaced either, and the run says so.
TEST(OutputReplaceTest, FoldersWhereTheOutputIsWrittenInPlace) {
  if (test::runsWindowsTool()) GTEST_SKIP() << "POSIX permissions";
  if (!AsUser::available()) GTEST_SKIP() << "needs root and setpriv to run as another user";
  constexpr uid_t kNobody = 65534;
  const std::string converted = "[POI]\r\nType=0x6800\r\n[END]\r\n";
  const struct {
    const char* name;
    mode_t folderMode;
    uid_t outputOwner;
    mode_t outputMode;
    int status;
    bool replaced;
  } cases[] = {
      {"a folder that refuses a new file, a writable output", 0755, kNobody, 0644, 0, true},
      {"a folder that refuses a new file, a read-only output", 0755, kNobody, 0444, 1, false},
      {"a sticky folder, another user's writable output", 01777, 0, 0666, 0, true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    giveTo(dir.path().string(), 0, 0, c.folderMode);
    writeFile(dir.file("map.mp"), "[POI]\nType=0xF000\n[END]\n");
    writeFile(dir.file("map.mp.vorn.mp"), kOldOutput);
    giveTo(dir.file("map.mp"), kNobody, kNobody, 0644);
    giveTo(dir.file("map.mp.vorn.mp"), c.outputOwner, c.outputOwner, c.outputMode);
    const test::ToolRun run = AsUser::run({"map.mp"}, dir.path().string());
    EXPECT_EQ(run.exitStatus, c.status) << c.name << "\n" << run.output;
    EXPECT_EQ(readFile(dir.file("map.mp.vorn.mp")),
              c.replaced ? converted : std::string(kOldOutput))
        << c.name;
    EXPECT_EQ(test::fileNames(dir), kMapAndOutput) << c.name;
  }
}

// On Windows, an older output with the read-only attribute (which Wine
// gives a file that its owner may not write) is not replaced, whoever runs
// the tool: the run says so before it converts anything.
TEST(OutputReplaceTest, AReadOnlyOutputIsNotReplacedOnWindows) {
  if (!test::runsWindowsTool()) GTEST_SKIP() << "the read-only attribute is Windows'";
  TempDir dir;
  writeFile(dir.file("map.mp"), pointMap(10));
  writeFile(dir.file("map.mp.vorn.mp"), kOldOutput);
  fs::permissions(dir.file("map.mp.vorn.mp"), fs::perms::owner_read | fs::perms::group_read);
  const test::ToolRun run = test::runTool({"map.mp"}, dir.path().string());
  EXPECT_EQ(run.exitStatus, 1) << run.output;
  EXPECT_NE(run.output.find("Cannot open output file"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Processing"), std::string::npos) << run.output;
  EXPECT_EQ(readFile(dir.file("map.mp.vorn.mp")), kOldOutput);
  EXPECT_EQ(test::fileNames(dir), kMapAndOutput);
}

}  // namespace
}  // namespace tarvik
