// Runs the built tarvik binary for the end-to-end tests.
//
// The tool is started in a new session, so it has no controlling terminal
// and its wait for a key press returns at once: no test can hang on it. A run
// that takes longer than its time limit is killed and reported as such.
#ifndef TARVIK_TESTS_PROCESS_H_
#define TARVIK_TESTS_PROCESS_H_

#include <string>
#include <vector>

namespace tarvik::test {

struct ToolRun {
  int exitStatus = -1;  // -1 unless the tool exited normally
  int signal = 0;       // the signal that ended it, if one did
  bool timedOut = false;
  double seconds = 0;  // wall time from start to exit
  std::string output;  // every byte written to standard output
};

// Runs the tool with `args` in the folder `workDir`, with standard input
// from /dev/null, standard output to ToolRun::output and standard error as
// this process has it; the descriptors in `closedStreams` (of 0 to 2) are
// closed instead.
ToolRun runTool(const std::vector<std::string>& args, const std::string& workDir,
                double timeLimitSeconds = 20, const std::vector<int>& closedStreams = {});

// Runs `command` (its first word found on the PATH) as runTool() runs the
// tool: a wrapper that runs the tool in some setting of its own, say.
ToolRun runCommand(std::vector<std::string> command, const std::string& workDir,
                   double timeLimitSeconds = 20, const std::vector<int>& closedStreams = {});

// Starts the tool as runTool() does, with standard output to /dev/null and
// `environment` ("NAME=value" each) added to this process's own, and returns
// at once with its process id (-1 if it could not be started). The caller
// waits for it.
int startTool(const std::vector<std::string>& args, const std::string& workDir,
              const std::vector<std::string>& environment = {});

// Starts `command` (its first word found on the PATH) as startTool() starts
// the tool.
int startCommand(std::vector<std::string> command, const std::string& workDir,
                 const std::vector<std::string>& environment = {});

// Ends the process `pid`, started by this file's functions, and every
// process of its group (the tool, and Wine's, or a wrapper's, children),
// by SIGKILL: a test that gives up on a run leaves none of them running.
void killGroup(int pid);

// The environment that makes the system calls named in `calls` slow in a
// run started with it, as tests/slow_calls.cpp reads them (for example
// "write=10,ftruncate=200", in milliseconds).
std::vector<std::string> slowCallsEnvironment(const std::string& calls);

// The path of the built tool.
std::string toolPath();

// The command that runs the tool with `args`: the built tool, or the Wine
// script and tarvik.exe (see runsWindowsTool()), then the arguments.
std::vector<std::string> toolCommand(const std::vector<std::string>& args);

// The null-ended argument vector of `command`, for execv; it points into
// `command`, which must outlive it.
std::vector<char*> argumentVector(std::vector<std::string>& command);

// True when the runs go to the Windows build of the tool under Wine
// (TARVIK_WINE_TOOL names its tarvik.exe); tests of POSIX-only faults then
// skip.
bool runsWindowsTool();

}  // namespace tarvik::test

#endif  // TARVIK_TESTS_PROCESS_H_
