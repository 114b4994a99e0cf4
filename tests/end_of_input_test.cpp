// The 0x1A byte that ends the input ends the reading too: the tool reads
// nothing after it, so input from a pipe whose writer stays open ends the
// run at once.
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

TEST(EndOfInputTest, APipeWhoseWriterStaysOpenEndsAtTheMark) {
  if (test::runsWindowsTool()) GTEST_SKIP() << "a POSIX FIFO";
  TempDir dir;
  const std::string fifo = dir.file("map.mp");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opened for reading and writing, so that opening it does not wait for a
  // reader, and kept open while the tool runs: the pipe never ends on its own.
  struct Descriptor {
    ~Descriptor() {
      if (fd >= 0) ::close(fd);
    }
    const int fd;
  } writer{::open(fifo.c_str(), O_RDWR | O_CLOEXEC)};
  ASSERT_GE(writer.fd, 0);
  const std::string map =
      "[POI]\nType=0xF000\n[END]\n\x1a"
      "after the mark\n";
  ASSERT_EQ(::write(writer.fd, map.data(), map.size()), static_cast<ssize_t>(map.size()));

  const test::ToolRun run = test::runTool({"map.mp"}, dir.path().string(), 10);
  EXPECT_FALSE(run.timedOut) << "the tool waited for more input after the mark";
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_NE(run.output.find(withCrLf("\nDONE!\n")), std::string::npos) << run.output;
  EXPECT_LT(run.seconds, 5);
  EXPECT_EQ(readFile(dir.file("map.mp.vorn.mp")), withCrLf("[POI]\nType=0x6800\n[END]\n"));
}

}  // namespace
}  // namespace tarvik
