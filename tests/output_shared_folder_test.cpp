// The output in a shared folder (mode 1777, as /tmp): no link or file that
// another user plants at the output's name gets the copy, or sends it
// elsewhere. A planted link is followed only where Linux's own rule would
// follow it (the link is the user's or the folder owner's), whatever the
// system's setting; another user's file takes the copy only where no one
// who cannot read the map could then read it. The tests run the tool as
// root, the user a planted file is aimed at, and give the planted files to
// user nobody (65534); where root would pass a check that binds others,
// the tool runs as nobody (setpriv).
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
using test::readFile;
using test::TempDir;
using test::writeFile;

constexpr uid_t kNobody = 65534;
constexpr std::string_view kMap = "[POI]\nType=0xF000\n[END]\n";
constexpr std::string_view kConverted = "[POI]\r\nType=0x6800\r\n[END]\r\n";
constexpr std::string_view kVictim = "a file of root's that no one else may write\n";
constexpr std::string_view kOpenFailed = "Cannot open output file\r\n";

bool runsAsRootWithSetpriv() {
  return ::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) == 0;
}

void giveTo(const std::string& path, uid_t owner, mode_t mode) {
  ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0) << path;
  if (!fs::is_symlink(path)) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
  }
}

struct stat statOf(const std::string& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info;
}

// Links at the output's name in a shared folder, and on the way to its
// target. Each case's link leads to "victim/file" in a folder of root's
// (mode 0700) beside the shared one.
TEST(OutputSharedFolderTest, LinksAreFollowedOnlyAsLinuxAllows) {
  if (test::runsWindowsTool()) GTEST_SKIP() << "POSIX links and owners";
  if (!runsAsRootWithSetpriv()) GTEST_SKIP() << "needs root to plant another user's links";
  const struct {
    const char* name;
    uid_t folderOwner;
    uid_t linkOwner;
    bool linkOnTheWay;  // the output's link is root's; a link in its target is linkOwner's
    bool followed;
  } cases[] = {
      {"another user's link", 0, kNobody, false, false},
      {"the user's own link", 0, 0, false, true},
      {"the folder owner's link", kNobody, kNobody, false, true},
      {"another user's link on the way to the target", 0, kNobody, true, false},
      {"the user's own link on the way to the target", 0, 0, true, true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string shared = dir.file("shared");
    const std::string victim = dir.file("victim/file");
    fs::create_directory(shared);
    fs::create_directory(dir.file("victim"));
    giveTo(dir.file("victim"), 0, 0700);
    writeFile(victim, kVictim);
    writeFile(shared + "/m.mp", kMap);
    giveTo(shared + "/m.mp", 0, 0600);
    const std::string output = shared + "/m.mp.vorn.mp";
    if (c.linkOnTheWay) {
      fs::create_symlink(dir.file("victim"), shared + "/way");
      giveTo(shared + "/way", c.linkOwner, 0);
      fs::create_symlink("way/file", output);
      giveTo(output, 0, 0);
    } else {
      fs::create_symlink(victim, output);
      giveTo(output, c.linkOwner, 0);
    }
    giveTo(shared, c.folderOwner, 01777);
    const test::ToolRun run = test::runTool({"m.mp"}, shared);
    EXPECT_EQ(run.exitStatus, c.followed ? 0 : 1) << c.name << "\n" << run.output;
    EXPECT_EQ(readFile(victim), c.followed ? kConverted : kVictim) << c.name;
    EXPECT_TRUE(fs::is_symlink(output)) << c.name;
    if (!c.followed) {
      EXPECT_NE(run.output.find(kOpenFailed), std::string::npos) << c.name;
    }
  }
}

// A link that leads to itself, or round two links, is no output: the run
// refuses it, as an open would (ELOOP), and leaves the links.
TEST(OutputSharedFolderTest, ALinkLoopIsRefused) {
  if (test::runsWindowsTool()) GTEST_SKIP() << "Wine shows a POSIX link as its target";
  for (const bool roundTwo : {false, true}) {
    TempDir dir;
    writeFile(dir.file("m.mp"), kMap);
    if (roundTwo) {
      fs::create_symlink("other", dir.file("m.mp.vorn.mp"));
      fs::create_symlink("m.mp.vorn.mp", dir.file("other"));
    } else {
      fs::create_symlink("m.mp.vorn.mp", dir.file("m.mp.vorn.mp"));
    }
    const test::ToolRun run = test::runTool({"m.mp"}, dir.path().string());
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_NE(run.output.find(kOpenFailed), std::string::npos) << run.output;
    EXPECT_TRUE(fs::is_symlink(dir.file("m.mp.vorn.mp")));
  }
}

// A file planted at the output's name by another user takes root's copy, in
// place or by passing on its owner and mode, only where everyone it would
// let read the copy may read the map; root's own older output keeps its
// mode whatever the map's.
TEST(OutputSharedFolderTest, AnotherUsersFileGetsNoCopyThatItsReadersMayNotRead) {
  if (test::runsWindowsTool()) GTEST_SKIP() << "POSIX owners";
  if (!runsAsRootWithSetpriv()) GTEST_SKIP() << "needs root to plant another user's file";
  const struct {
    const char* name;
    mode_t map;
    uid_t outputOwner;
    mode_t output;
    bool converted;
  } cases[] = {
      {"a private map, another user's file that all may read", 0600, kNobody, 0666, false},
      {"a private map, another user's private file", 0600, kNobody, 0600, false},
      {"a map that group members read, another user's file", 0640, kNobody, 0640, false},
      {"a map that all may read, another user's file", 0644, kNobody, 0666, true},
      {"a private map, the user's own file that all may read", 0600, 0, 0644, true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string output = dir.file("m.mp.vorn.mp");
    writeFile(dir.file("m.mp"), kMap);
    giveTo(dir.file("m.mp"), 0, c.map);
    writeFile(output, "");
    giveTo(output, c.outputOwner, c.output);
    giveTo(dir.path().string(), 0, 01777);
    const test::ToolRun run = test::runTool({"m.mp"}, dir.path().string());
    EXPECT_EQ(run.exitStatus, c.converted ? 0 : 1) << c.name << "\n" << run.output;
    EXPECT_EQ(readFile(output), c.converted ? kConverted : "") << c.name;
    const struct stat info = statOf(output);
    EXPECT_EQ(info.st_uid, c.outputOwner) << c.name;
    EXPECT_EQ(info.st_mode & 07777, c.output) << c.name;
    EXPECT_EQ(test::fileNames(dir), (std::vector<std::string>{"m.mp", "m.mp.vorn.mp"})) << c.name;
  }
}

// Two other plants in a shared folder: another user's fifo, whose reader
// would get the copy as it is written, and a hard link to a file of the
// user's that all may read, whose permissions the new file must not take.
TEST(OutputSharedFolderTest, APlantedFifoOrHardLinkGetsNoCopyOfAPrivateMap) {
  if (test::runsWindowsTool()) GTEST_SKIP() << "POSIX fifos and links";
  if (!runsAsRootWithSetpriv()) GTEST_SKIP() << "needs root to plant another user's files";
  {
    TempDir dir;
    const std::string output = dir.file("m.mp.vorn.mp");
    writeFile(dir.file("m.mp"), kMap);
    giveTo(dir.file("m.mp"), 0, 0600);
    ASSERT_EQ(::mkfifo(output.c_str(), 0622), 0);
    giveTo(output, kNobody, 0622);
    giveTo(dir.path().string(), 0, 01777);
    const test::ToolRun run = test::runTool({"m.mp"}, dir.path().string());
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_NE(run.output.find(kOpenFailed), std::string::npos) << run.output;
    EXPECT_TRUE(S_ISFIFO(statOf(output).st_mode));
  }
  {
    TempDir dir;
    TempDir elsewhere;
    const std::string output = dir.file("m.mp.vorn.mp");
    const std::string scratch = elsewhere.file("scratch");
    writeFile(dir.file("m.mp"), kMap);
    giveTo(dir.file("m.mp"), 0, 0600);
    writeFile(scratch, kVictim);
    giveTo(scratch, 0, 0666);
    ASSERT_EQ(::link(scratch.c_str(), output.c_str()), 0);
    giveTo(dir.path().string(), 0, 01777);
    const test::ToolRun run = test::runTool({"m.mp"}, dir.path().string());
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(readFile(output), kConverted);
    EXPECT_EQ(statOf(output).st_mode & 0077, 0u) << "others may read the copy";
    EXPECT_EQ(readFile(scratch), kVictim);
  }
}

// As a user whom permissions bind, in a folder of the user's own: an older
// output of the user's that the user may not write is not replaced, though
// the folder would let a rename replace it.
TEST(OutputSharedFolderTest, AnOutputTheUserMayNotWriteIsNotReplaced) {
  if (test::runsWindowsTool()) GTEST_SKIP() << "POSIX permissions";
  if (!runsAsRootWithSetpriv()) GTEST_SKIP() << "needs root and setpriv to run as another user";
  TempDir dir;
  const std::string output = dir.file("m.mp.vorn.mp");
  writeFile(dir.file("m.mp"), kMap);
  writeFile(output, kVictim);
  giveTo(dir.file("m.mp"), kNobody, 0644);
  giveTo(output, kNobody, 0444);
  giveTo(dir.path().string(), kNobody, 0755);
  std::vector<std::string> command = {"setpriv", "--reuid=65534", "--regid=65534",
                                      "--clear-groups"};
  for (const std::string& word : test::toolCommand({"m.mp"})) command.push_back(word);
  const test::ToolRun run = test::runCommand(command, dir.path().string());
  EXPECT_EQ(run.exitStatus, 1) << run.output;
  EXPECT_NE(run.output.find(kOpenFailed), std::string::npos) << run.output;
  EXPECT_EQ(readFile(output), kVictim);
  EXPECT_EQ(test::fileNames(dir), (std::vector<std::string>{"m.mp", "m.mp.vorn.mp"}));
}

}  // namespace
}  // namespace tarvik
