// The permission bits and group of an output: a new one takes its map's,
// within the umask, so that a private map gives a private output; one that
// exists keeps its own. Modes are read with stat, not tried with access, as
// root may read any file; where a case needs a user whom permissions bind,
// it runs the tool as `nobody`.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/process.h"
#include "tests/test_support.h"

namespace tarvik {
namespace {

// Sets the process's umask for the life of the object; the tool inherits it.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  const mode_t previous_;
};

std::string octal(mode_t mode) {
  char text[8];
  (void)std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
  return text;
}

mode_t permissionsOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 07777;
  return info.st_mode & 07777;
}

TEST(OutputModeTest, ANewOutputTakesItsMapsModeAndAnOldOneKeepsItsOwn) {
  if (test::runsWindowsTool()) GTEST_SKIP() << "permission bits are POSIX";
  constexpr mode_t kNone = 07777;  // no output before the run
  const struct {
    mode_t map;
    mode_t mask;
    mode_t olderOutput;
    mode_t output;
  } cases[] = {
      {0600, 022, kNone, 0600},  // a private map
      {0640, 022, kNone, 0640},  {0644, 022, kNone, 0644},
      {0666, 022, kNone, 0644},  // the umask still applies
      {0644, 077, kNone, 0600},  {0755, 022, kNone, 0755},
      {0444, 022, kNone, 0644},   // its owner may write it again next time
      {0644, 0277, kNone, 0600},  // whatever the umask
      {04755, 0, kNone, 0755},    // no set-id bits
      {0600, 022, 0664, 0664},    // an existing output keeps its mode
      {0644, 022, 0600, 0600},
  };
  for (const auto& c : cases) {
    const std::string name =
        "map " + octal(c.map) + ", umask " + octal(c.mask) +
        (c.olderOutput == kNone ? "" : ", older output " + octal(c.olderOutput));
    test::TempDir dir;
    const std::string map = dir.file("map.mp");
    const std::string output = dir.file("map.mp.vorn.mp");
    test::writeFile(map, "[POI]\nType=0xF000\n[END]\n");
    ASSERT_EQ(::chmod(map.c_str(), c.map), 0) << name;
    if (c.olderOutput != kNone) {
      test::writeFile(output, "an older output\n");
      ASSERT_EQ(::chmod(output.c_str(), c.olderOutput), 0) << name;
    }
    test::ToolRun run;
    {
      const ScopedUmask mask(c.mask);
      run = test::runTool({"map.mp"}, dir.path().string());
    }
    EXPECT_EQ(run.exitStatus, 0) << name << "\n" << run.output;
    EXPECT_EQ(test::readFile(output), "[POI]\r\nType=0x6800\r\n[END]\r\n") << name;
    EXPECT_EQ(octal(permissionsOf(output)), octal(c.output)) << name;
  }
}

struct stat statusOf(const std::string& path) {
  struct stat info {};
  (void)::stat(path.c_str(), &info);
  return info;
}

// A new output gets its map's group, where the user may give it that
// group, so that no other group reads the map's copy; where the user may
// not, it gets no group bits at all. An older output keeps its group.
TEST(OutputModeTest, AnOutputsGroupIsItsMapsOrItsOwn) {
  if (test::runsWindowsTool()) GTEST_SKIP() << "groups are POSIX";
  if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) {
    GTEST_SKIP() << "needs root and setpriv to give files groups and run as another user";
  }
  constexpr gid_t kMapGroup = 7000;
  constexpr gid_t kOlderGroup = 7001;
  constexpr uid_t kNobody = 65534;
  const struct {
    const char* name;
    bool asNobody;
    const char* groups;  // nobody's supplementary groups
    bool olderOutput;
    gid_t group;
    mode_t mode;
  } cases[] = {
      {"root, who may give any group", false, "", false, kMapGroup, 0640},
      {"a member of the map's group", true, "7000", false, kMapGroup, 0640},
      {"a user outside the map's group", true, "", false, kNobody, 0600},
      {"an older output's group, kept", false, "", true, kOlderGroup, 0660},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    const std::string map = dir.file("map.mp");
    const std::string output = dir.file("map.mp.vorn.mp");
    const uid_t owner = c.asNobody ? kNobody : 0;
    ASSERT_EQ(::chown(dir.path().c_str(), owner, owner), 0);
    test::writeFile(map, "[POI]\nType=0xF000\n[END]\n");
    ASSERT_EQ(::chown(map.c_str(), owner, kMapGroup), 0);
    ASSERT_EQ(::chmod(map.c_str(), 0640), 0);
    if (c.olderOutput) {
      test::writeFile(output, "an older output\n");
      ASSERT_EQ(::chown(output.c_str(), owner, kOlderGroup), 0);
      ASSERT_EQ(::chmod(output.c_str(), 0660), 0);
    }
    std::vector<std::string> command;
    if (c.asNobody) {
      command = {"setpriv", "--reuid=65534", "--regid=65534",
                 *c.groups == 0 ? "--clear-groups" : std::string("--groups=") + c.groups};
    }
    for (const std::string& word : test::toolCommand({"map.mp"})) command.push_back(word);
    test::ToolRun run;
    {
      const ScopedUmask mask(022);
      run = test::runCommand(command, dir.path().string());
    }
    EXPECT_EQ(run.exitStatus, 0) << c.name << "\n" << run.output;
    const struct stat info = statusOf(output);
    EXPECT_EQ(info.st_gid, c.group) << c.name;
    EXPECT_EQ(octal(info.st_mode & 07777), octal(c.mode)) << c.name;
    EXPECT_EQ(info.st_uid, owner) << c.name;
  }
}

}  // namespace
}  // namespace tarvik
