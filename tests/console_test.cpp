// The tool's console over a sink that records each write: when each message
// reaches the screen, on a terminal and redirected, and that the wait comes
// after everything printed before it.
#include "app/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/run_fakes.h"
#include "tests/test_support.h"

namespace tarvik {
namespace {

using test::RecordingKeyWait;
using test::RecordingSink;

TEST(TextConsoleTest, OnATerminalEachMessageAtOnceOtherwiseAtTheWaitOrTheEnd) {
  const struct {
    const char* name;
    bool terminal;
    // What the sink holds after each step: print "one", print "two", wait,
    // print "three", finish.
    std::vector<std::string> shown;
    std::vector<std::string> writes;
  } cases[] = {
      {"on a terminal",
       true,
       {"one\r\n", "one\r\ntwo\r\n", "one\r\ntwo\r\n", "one\r\ntwo\r\nthree\r\n",
        "one\r\ntwo\r\nthree\r\n"},
       {"one\r\n", "two\r\n", "three\r\n"}},
      {"redirected",
       false,
       {"", "", "one\r\ntwo\r\n", "one\r\ntwo\r\n", "one\r\ntwo\r\nthree\r\n"},
       {"one\r\ntwo\r\n", "three\r\n"}},
  };
  for (const auto& c : cases) {
    RecordingSink sink;
    RecordingKeyWait keyWait(sink);
    TextConsole console(sink, c.terminal, keyWait.function());
    std::vector<std::string> shown;
    console.print("one\n");
    shown.push_back(sink.bytes());
    console.print("two\n");
    shown.push_back(sink.bytes());
    console.waitForKey();
    shown.push_back(sink.bytes());
    console.print("three\n");
    shown.push_back(sink.bytes());
    console.finish();
    shown.push_back(sink.bytes());
    EXPECT_EQ(shown, c.shown) << c.name;
    EXPECT_EQ(sink.writes(), c.writes) << c.name;
    EXPECT_EQ(keyWait.bytesShownAtEachWait(), std::vector<size_t>{10}) << c.name;
  }
}

// Standard output closed or on a full disk: the messages are lost, but the
// user still gets the wait.
TEST(TextConsoleTest, WaitsEvenWhenTheOutputFails) {
  for (const bool terminal : {true, false}) {
    test::StringSink sink(0);
    int waits = 0;
    TextConsole console(sink, terminal, [&waits] { ++waits; });
    console.print("Cannot open input file\n\n");
    console.waitForKey();
    console.finish();
    EXPECT_EQ(waits, 1) << (terminal ? "on a terminal" : "redirected");
  }
}

}  // namespace
}  // namespace tarvik
