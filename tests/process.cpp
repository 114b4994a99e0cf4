/*
 * Builds command lines for the tool and runs them as child processes by fork and exec. Both launch
 * paths make the argument vector before the fork; the child then starts a session, redirects its
 * streams, changes folder and execs. startCommand() returns straight after the fork, while
 * runCommand() collects standard output through a pipe until it ends or the deadline passes, then
 * reaps the child and fills in a ToolRun. The session started in the child is what lets
 * killGroup() reach its descendants too.
 */
#include "tests/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>

namespace tarvik::test {

// The second kill covers a child that has not yet reached setsid(): no group bears its number
// then, so the first call finds nothing to signal.
void killGroup(int pid) {
  // The child leads a session of its own, so its group's number is its own.
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
}

std::string toolPath() {
  return TARVIK_TOOL_PATH;
}

bool runsWindowsTool() {
  return std::getenv("TARVIK_WINE_TOOL") != nullptr;
}

std::vector<std::string> toolCommand(const std::vector<std::string>& args) {
  std::vector<std::string> command;
  if (runsWindowsTool()) {
    command = {TARVIK_WINE_RUN, std::getenv("TARVIK_WINE_TOOL")};
  } else {
    command = {toolPath()};
  }
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

std::vector<char*> argumentVector(std::vector<std::string>& command) {
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  for (std::string& arg : command) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return argv;
}

int startTool(const std::vector<std::string>& args, const std::string& workDir,
              const std::vector<std::string>& environment) {
  return startCommand(toolCommand(args), workDir, environment);
}

int startCommand(std::vector<std::string> command, const std::string& workDir,
                 const std::vector<std::string>& environment) {
  const std::vector<char*> argv = argumentVector(command);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(devNull, STDOUT_FILENO);
    // The split is at the first '=', so a value may hold more of them:
    // "TARVIK_SLOW_CALLS=write=10" sets TARVIK_SLOW_CALLS to "write=10".
    for (const std::string& setting : environment) {
      const size_t equals = setting.find('=');
      ::setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    if (::chdir(workDir.c_str()) != 0) ::_exit(127);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

std::vector<std::string> slowCallsEnvironment(const std::string& calls) {
  // AddressSanitizer, in a build that has it, would refuse to start with a
  // library loaded before its own.
  const char* asan = std::getenv("ASAN_OPTIONS");
  return {std::string("LD_PRELOAD=") + TARVIK_SLOW_CALLS_LIBRARY, "TARVIK_SLOW_CALLS=" + calls,
          std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
              "verify_asan_link_order=0"};
}

ToolRun runTool(const std::vector<std::string>& args, const std::string& workDir,
                double timeLimitSeconds, const std::vector<int>& closedStreams) {
  return runCommand(toolCommand(args), workDir, timeLimitSeconds, closedStreams);
}

ToolRun runCommand(std::vector<std::string> command, const std::string& workDir,
                   double timeLimitSeconds, const std::vector<int>& closedStreams) {
  ToolRun run;
  int pipeFds[2];
  // Close-on-exec drops the child's original pipe descriptors at execvp(); the copy that dup2()
  // puts on standard output lacks the flag and stays open.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return run;

  const std::vector<char*> argv = argumentVector(command);

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    const int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(pipeFds[1], STDOUT_FILENO);
    // Closing comes after the redirections, since dup2() would open 0 and 1 again.
    for (const int fd : closedStreams) ::close(fd);
    if (::chdir(workDir.c_str()) != 0) ::_exit(127);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);

  const auto deadline = start + std::chrono::duration<double>(timeLimitSeconds);
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timedOut = true;
      killGroup(pid);
      break;
    }
    struct pollfd ready {};
    ready.fd = pipeFds[0];
    ready.events = POLLIN;
    // A timeout or an interrupted poll goes round again, where the time left is worked out afresh
    // and an expired deadline ends the run.
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    // Zero means that no write end is open any more, which is why the parent closed its own copy
    // before the loop.
    if (n <= 0) break;
    run.output.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipeFds[0]);

  int status = 0;
  ::waitpid(pid, &status, 0);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

}  // namespace tarvik::test
