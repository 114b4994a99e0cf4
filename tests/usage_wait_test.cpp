// The decision to hold the usage text on screen, case by case: every way the
// tool can be started, as the console looks to it then.
#include "app/usage_wait.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "platform/terminal.h"

namespace tarvik {
namespace {

struct UsageWaitCase {
  const char* name;
  size_t argumentCount;
  ConsoleState console;
  bool waits;
};

// attachedProcesses, outputIsConsole, inputIsConsole.
const UsageWaitCase kCases[] = {
    {"double-clicked in Explorer: a console of its own", 0, {1, true, true}, true},
    {"a map dropped onto it: a console of its own", 1, {1, true, true}, false},
    {"-c alone, in a console of its own", 1, {1, true, true}, false},
    {"-c and a value, in a console of its own", 2, {1, true, true}, false},
    {"typed in cmd or PowerShell: the shell shares the console", 0, {2, true, true}, false},
    {"from a batch file started by a shell", 0, {3, true, true}, false},
    {"a console of its own, output redirected to a file", 0, {1, false, true}, false},
    {"a console of its own, input redirected", 0, {1, true, false}, false},
    {"a console of its own, both redirected", 0, {1, false, false}, false},
    {"no console at all (a service, a pipe, POSIX)", 0, {0, false, false}, false},
    {"no console, streams that claim to be one", 0, {0, true, true}, false},
};

TEST(UsageWaitTest, WaitsOnlyWhenAloneInItsOwnConsoleWithNoArgument) {
  for (const UsageWaitCase& c : kCases) {
    EXPECT_EQ(usageWaitsForKey(c.argumentCount, c.console), c.waits) << c.name;
  }
}

// On POSIX no console is ever the tool's alone, so the usage never waits
// there; under Windows the answer depends on how the test was started.
TEST(UsageWaitTest, APosixTerminalIsNeverTheToolsAlone) {
  const ConsoleState state = consoleState();
  if (state.attachedProcesses != 0) GTEST_SKIP() << "a Windows console";
  EXPECT_FALSE(usageWaitsForKey(0, state));
}

}  // namespace
}  // namespace tarvik
