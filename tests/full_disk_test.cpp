// A disk that fills up in the middle of the output: the map and its output
// live on a small tmpfs mounted for the test, with room for the map but not
// for both.
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/process.h"
#include "tests/test_support.h"

namespace tarvik {
namespace {

class SmallDisk {
 public:
  explicit SmallDisk(const std::string& where) : where_(where) {
    if (::geteuid() != 0) {
      why_ = "needs root to mount a tmpfs";
    } else if (::mount("tmpfs", where.c_str(), "tmpfs", 0, "size=4m") != 0) {
      why_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    }
  }
  ~SmallDisk() {
    if (mounted()) ::umount2(where_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return why_.empty(); }
  const std::string& whyNot() const { return why_; }

 private:
  std::string where_;
  std::string why_;
};

// The disk fills up with the new file: the run says so, and the map and an
// older output are as they were, with nothing else left beside them.
TEST(FullDiskTest, AFullDiskIsReportedAndTheMapAndOlderOutputAreKept) {
  test::TempDir dir;
  SmallDisk disk(dir.path().string());
  if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();

  std::string map;
  while (map.size() < (3u << 20)) {
    map += "[POLYLINE]\r\nType=0x3d\r\nData0=(52.1,21.0),(52.2,21.1)\r\n[END]\r\n";
  }
  const std::string older = "an older output\r\n";
  for (const bool withOlder : {false, true}) {
    const std::string name = withOlder ? "with an older output" : "with no output before";
    if (withOlder) test::writeFile(dir.file("big.mp.vorn.mp"), older);
    test::writeFile(dir.file("big.mp"), map);
    ASSERT_EQ(test::readFile(dir.file("big.mp")), map) << "the map itself does not fit";

    const test::ToolRun run = test::runTool({"big.mp"}, dir.path().string());
    EXPECT_EQ(run.exitStatus, 1) << name;
    EXPECT_NE(run.output.find("\r\nProcessing...\r\nCannot write output file\r\n\r\n"),
              std::string::npos)
        << name << "\n"
        << run.output;
    EXPECT_EQ(run.output.find("DONE!"), std::string::npos) << name;
    EXPECT_TRUE(test::readFile(dir.file("big.mp")) == map) << name;
    if (withOlder) {
      EXPECT_TRUE(test::readFile(dir.file("big.mp.vorn.mp")) == older) << name;
      EXPECT_EQ(test::fileNames(dir), (std::vector<std::string>{"big.mp", "big.mp.vorn.mp"}))
          << name;
    } else {
      EXPECT_EQ(test::fileNames(dir), std::vector<std::string>{"big.mp"}) << name;
    }
  }
}

}  // namespace
}  // namespace tarvik
