// Run control in-process: every outcome of a run, over files in memory, once
// through a console that records the calls and once through the tool's own
// console on a sink that records each write, on a terminal and redirected.
#include "app/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/console.h"
#include "tests/run_fakes.h"
#include "tests/test_support.h"

namespace tarvik {
namespace {

using test::FakeFileSystem;
using test::RecordingConsole;
using test::RecordingKeyWait;
using test::RecordingSink;
using test::withCrLf;

const std::string kBanner(test::kBannerText);
const std::string kAnnounced = test::announcedText("map.mp");
const std::string kUsage(test::kUsageText);

// Every run starts from a file system holding this map and nothing else.
const std::string kMap = "[POI]\nType=0xF000\n[END]\n";
const std::string kConverted = "[POI]\r\nType=0x6800\r\n[END]\r\n";
const std::string kConvertedWithCity = "[POI]\r\nType=0x6800\r\nCity=Y\r\n[END]\r\n";
const std::string kStaleOutput = "an output of an earlier run";

struct RunCase {
  const char* name;
  std::vector<std::string> args;
  void (*prepare)(FakeFileSystem&);  // faults and files beside the map; may be null
  std::string printed;               // everything shown, banner included, with LF line ends
  bool waits;                        // for a key, after the message
  std::map<std::string, std::string> filesAfter;
  int status;
};

const RunCase kCases[] = {
    {"no arguments", {}, nullptr, kBanner + kUsage, false, {{"map.mp", kMap}}, 1},
    {"a MaxType that is no number",
     {"-c", "zz", "map.mp"},
     nullptr,
     kBanner + "Error in MaxCity\n\n",
     false,
     {{"map.mp", kMap}},
     1},
    {"the map cannot be opened: an earlier output is left alone",
     {"map.mp"},
     [](FakeFileSystem& files) {
       files.refuse("map.mp");
       files.add("map.mp.vorn.mp", kStaleOutput);
     },
     kBanner + "Cannot open input file\n\n",
     true,
     {{"map.mp", kMap}, {"map.mp.vorn.mp", kStaleOutput}},
     1},
    {"the switch and its value without a map",
     {"-c", "0x0c00"},
     nullptr,
     kBanner + "Cannot open input file\n\n",
     true,
     {{"map.mp", kMap}},
     1},
    {"the output cannot be created: an earlier one is left alone",
     {"map.mp"},
     [](FakeFileSystem& files) {
       files.add("map.mp.vorn.mp", kStaleOutput);
       files.refuse("map.mp.vorn.mp");
     },
     kBanner + "Cannot open output file\n\n",
     true,
     {{"map.mp", kMap}, {"map.mp.vorn.mp", kStaleOutput}},
     1},
    {"reading fails after the first line: an earlier output is left alone",
     {"map.mp"},
     [](FakeFileSystem& files) {
       files.add("map.mp.vorn.mp", kStaleOutput);
       files.failReadingAt("map.mp", 6);
     },
     kBanner + kAnnounced + "Cannot read input file\n\n",
     false,
     {{"map.mp", kMap}, {"map.mp.vorn.mp", kStaleOutput}},
     1},
    {"writing fails after 9 bytes: an earlier output is left alone",
     {"map.mp"},
     [](FakeFileSystem& files) {
       files.add("map.mp.vorn.mp", kStaleOutput);
       files.failWritingAfter("map.mp.vorn.mp", 9);
     },
     kBanner + kAnnounced + "Cannot write output file\n\n",
     false,
     {{"map.mp", kMap}, {"map.mp.vorn.mp", kStaleOutput}},
     1},
    {"writing fails with no output before: none is left",
     {"map.mp"},
     [](FakeFileSystem& files) { files.failWritingAfter("map.mp.vorn.mp", 9); },
     kBanner + kAnnounced + "Cannot write output file\n\n",
     false,
     {{"map.mp", kMap}},
     1},
    {"committing the output fails",
     {"map.mp"},
     [](FakeFileSystem& files) { files.failCommitting("map.mp.vorn.mp"); },
     kBanner + kAnnounced + "Cannot write output file\n\n",
     false,
     {{"map.mp", kMap}},
     1},
    {"success, with the switch",
     {"-c", "0x6800", "map.mp"},
     [](FakeFileSystem& files) { files.add("map.mp.vorn.mp", kStaleOutput); },
     kBanner + kAnnounced + "\nDONE!\n",
     false,
     {{"map.mp", kMap}, {"map.mp.vorn.mp", kConvertedWithCity}},
     0},
};

FakeFileSystem filesFor(const RunCase& c) {
  FakeFileSystem files;
  files.add("map.mp", kMap);
  if (c.prepare) c.prepare(files);
  return files;
}

// What run control decides: the messages, whether and when it waits, what it
// leaves on disk and its exit status.
TEST(RunTest, EachOutcomeHasItsMessagesWaitFilesAndStatus) {
  for (const RunCase& c : kCases) {
    FakeFileSystem files = filesFor(c);
    RecordingConsole console;
    EXPECT_EQ(runTool(c.args, console, files), c.status) << c.name;
    EXPECT_EQ(console.printed(), c.printed) << c.name;
    EXPECT_EQ(console.waits(), c.waits ? 1 : 0) << c.name;
    // The wait, if any, comes after the last message; finish() comes once,
    // last.
    const std::vector<std::string>& calls = console.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), RecordingConsole::kFinish), 1) << c.name;
    ASSERT_GE(calls.size(), 2u) << c.name;
    EXPECT_EQ(calls.back(), RecordingConsole::kFinish) << c.name;
    if (c.waits) {
      EXPECT_EQ(calls[calls.size() - 2], RecordingConsole::kWait) << c.name;
    }
    EXPECT_EQ(files.files(), c.filesAfter) << c.name;
  }
}

// The same runs through the tool's own console: the exact bytes (CR LF line
// ends), everything on screen before the wait, and on a terminal each message
// reaching the screen as soon as it is printed.
TEST(RunTest, TheToolsConsoleShowsEachOutcomeBeforeTheWait) {
  for (const RunCase& c : kCases) {
    FakeFileSystem recordedFiles = filesFor(c);
    RecordingConsole recorded;
    runTool(c.args, recorded, recordedFiles);
    std::vector<std::string> eachMessage;
    for (const std::string& message : recorded.messages()) eachMessage.push_back(withCrLf(message));

    for (const bool terminal : {true, false}) {
      const std::string name =
          std::string(c.name) + (terminal ? ", on a terminal" : ", redirected");
      FakeFileSystem files = filesFor(c);
      RecordingSink sink;
      RecordingKeyWait keyWait(sink);
      TextConsole console(sink, terminal, keyWait.function());
      EXPECT_EQ(runTool(c.args, console, files), c.status) << name;
      EXPECT_EQ(sink.bytes(), withCrLf(c.printed)) << name;
      EXPECT_EQ(keyWait.bytesShownAtEachWait(),
                c.waits ? std::vector<size_t>{sink.bytes().size()} : std::vector<size_t>{})
          << name << ": what was shown at each wait";
      if (terminal) {
        EXPECT_EQ(sink.writes(), eachMessage) << name << ": one write per message";
      }
      EXPECT_EQ(files.files(), c.filesAfter) << name;
    }
  }
}

// Held on screen, the usage text waits like a failed open: after the last
// message, once, and nothing else changes. Every other outcome ignores the
// request.
TEST(RunTest, AUsageHeldOnScreenWaitsAfterItsText) {
  for (const RunCase& c : kCases) {
    FakeFileSystem files = filesFor(c);
    RecordingConsole console;
    EXPECT_EQ(runTool(c.args, console, files, true), c.status) << c.name;
    EXPECT_EQ(console.printed(), c.printed) << c.name;
    const bool waits = c.waits || c.args.empty();
    EXPECT_EQ(console.waits(), waits ? 1 : 0) << c.name;
    const std::vector<std::string>& calls = console.calls();
    ASSERT_GE(calls.size(), 2u) << c.name;
    EXPECT_EQ(calls.back(), RecordingConsole::kFinish) << c.name;
    if (waits) {
      EXPECT_EQ(calls[calls.size() - 2], RecordingConsole::kWait) << c.name;
    }
    EXPECT_EQ(files.files(), c.filesAfter) << c.name;
  }
}

}  // namespace
}  // namespace tarvik
