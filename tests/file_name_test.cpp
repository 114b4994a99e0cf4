// Maps whose names are not ASCII: each converts into a file of the right
// name, and the messages name both files in the bytes the platform promises.
//
// The native tool takes names as bytes and prints them as they are, whatever
// the locale. The Windows tool, run under Wine, takes them as Unicode and
// prints them on a redirected output in the ANSI code page when the name
// fits it, in UTF-8 otherwise. Wine decodes the Unix command line and file
// names in the charset of the locale, and picks the ANSI code page from the
// locale's name: C.UTF-8 gives UTF-8 and code page 1252. Other code pages
// come from locales named after a country whose data is that of C.UTF-8,
// links in a folder of the test's own that LOCPATH points to, so that no
// locale has to be installed on the machine.
//
// On a terminal the Windows tool writes the names to Wine's console as
// characters, which Wine shows in the locale's charset, UTF-8, whatever the
// ANSI code page.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/process.h"
#include "tests/test_support.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using test::fileNames;
using test::readFile;
using test::runTool;
using test::TempDir;
using test::ToolRun;
using test::withCrLf;
using test::writeFile;

// Sets environment variables for the tool runs started while the object
// lives, and puts back what was there before.
class ScopedEnvironment final {
 public:
  ScopedEnvironment() = default;
  ~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  void set(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A small map with a label in the same scripts, and its conversion with
// city marking up to 0x0c00, as the native tool writes it.
const std::string kMap =
    "TypeSet=Belmora\r\n[POI]\r\nType=0xF000\r\nLabel=Łódź\r\n[END]\r\n"
    "[POI]\nType=0x0b00\nLabel=карта 東京\n[END]\n[POLYLINE]\nType=0x3d\n[END]\n";
const std::string kConverted =
    "TypeSet=GARMIN\r\n[POI]\r\nType=0x6800\r\nLabel=Łódź\r\n[END]\r\n"
    "[POI]\r\nType=0x0b00\r\nCity=Y\r\nLabel=карта 東京\r\n[END]\r\n"
    "[POLYLINE]\r\nType=0x2D\r\n[END]\r\n";

// What a successful run prints when it shows the map's name as `shown`.
std::string succeeded(const std::string& shown) {
  return withCrLf(test::succeededText(shown));
}

struct NameCase {
  const char* locale;  // LC_ALL for the run
  std::string name;    // the map's name, in UTF-8 as the Unix side sees it
  // How the Windows tool shows the name on redirected output: its bytes in
  // the locale's ANSI code page, or nothing for UTF-8.
  std::optional<std::string> ansi;
};

// Converts the map under each name and checks the files and the messages.
void checkNames(const std::vector<NameCase>& cases) {
  for (const NameCase& c : cases) {
    const std::string label = std::string(c.locale) + ", " + c.name;
    ScopedEnvironment environment;
    environment.set("LC_ALL", c.locale);
    TempDir dir;
    writeFile(dir.file(c.name), kMap);
    const ToolRun run = runTool({"-c", "0x0c00", c.name}, dir.path());
    EXPECT_EQ(run.exitStatus, 0) << label;
    const std::string output = c.name + ".vorn.mp";
    EXPECT_EQ(fileNames(dir), (std::vector<std::string>{c.name, output})) << label;
    EXPECT_EQ(readFile(dir.file(output)), kConverted) << label;
    EXPECT_EQ(readFile(dir.file(c.name)), kMap) << label;
    // The names are shown exactly as given on POSIX systems.
    const std::string shown = test::runsWindowsTool() && c.ansi ? *c.ansi : c.name;
    EXPECT_EQ(run.output, succeeded(shown)) << label;
  }
}

TEST(FileNameTest, NamesInAWesternCodePage) {
  // Code page 1252 under Wine.
  checkNames({
      {"C.UTF-8", "Äö.mp", "\xC4\xF6.mp"},
      {"C.UTF-8", "Łódź.mp", std::nullopt},
      {"C.UTF-8", "карта.mp", std::nullopt},
      {"C.UTF-8", "東京 map.mp", std::nullopt},
  });
}

TEST(FileNameTest, NamesInOtherCodePages) {
  std::error_code ignored;
  const fs::path cUtf8 = "/usr/lib/locale/C.utf8";
  if (!fs::is_directory(cUtf8, ignored)) GTEST_SKIP() << "no " << cUtf8 << " to link locales to";
  TempDir locales;
  for (const char* name : {"pl_PL.UTF-8", "ru_RU.UTF-8", "ja_JP.UTF-8", "hi_IN.UTF-8"}) {
    fs::create_directory_symlink(cUtf8, locales.path() / name);
  }
  ScopedEnvironment environment;
  environment.set("LOCPATH", locales.path().string());
  checkNames({
      // Code page 1250.
      {"pl_PL.UTF-8", "Äö.mp", "\xC4\xF6.mp"},
      {"pl_PL.UTF-8", "Łódź.mp",
       "\xA3\xF3"
       "d\x9F.mp"},
      {"pl_PL.UTF-8", "карта.mp", std::nullopt},
      {"pl_PL.UTF-8", "東京 map.mp", std::nullopt},
      // Code page 1251.
      {"ru_RU.UTF-8", "Äö.mp", std::nullopt},
      {"ru_RU.UTF-8", "Łódź.mp", std::nullopt},
      {"ru_RU.UTF-8", "карта.mp", "\xEA\xE0\xF0\xF2\xE0.mp"},
      {"ru_RU.UTF-8", "東京 map.mp", std::nullopt},
      // Code page 932, two bytes a character.
      {"ja_JP.UTF-8", "Äö.mp", std::nullopt},
      {"ja_JP.UTF-8", "Łódź.mp", std::nullopt},
      {"ja_JP.UTF-8", "карта.mp", "\x84\x7B\x84\x70\x84\x82\x84\x84\x84\x70.mp"},
      {"ja_JP.UTF-8", "東京 map.mp", "\x93\x8C\x8B\x9E map.mp"},
      // A locale without an ANSI code page of its own: UTF-8 is it.
      {"hi_IN.UTF-8", "Äö.mp", std::nullopt},
      {"hi_IN.UTF-8", "Łódź.mp", std::nullopt},
      {"hi_IN.UTF-8", "карта.mp", std::nullopt},
      {"hi_IN.UTF-8", "東京 map.mp", std::nullopt},
  });
}

// Runs the tool with a pseudo-terminal as its standard output and returns
// what the terminal showed. The tool gets no controlling terminal and its
// standard input is /dev/null. Under Wine the terminal becomes its console,
// where a failed open waits for a key that never comes: a run still going at
// the time limit is killed.
std::string runOnTerminal(const std::vector<std::string>& args, const std::string& workDir) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return "(no terminal)";
  const std::string slavePath = ::ptsname(master);

  std::vector<std::string> command = test::toolCommand(args);
  const std::vector<char*> argv = test::argumentVector(command);

  const pid_t pid = ::fork();
  if (pid == 0) {
    // The Wine script starts a session itself, and starts it in this
    // process only when this process leads no process group; the Wine
    // program is then this process, which the time limit can kill.
    if (!test::runsWindowsTool()) ::setsid();
    const int slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY);
    const int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    if (::chdir(workDir.c_str()) != 0) ::_exit(127);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }

  // Reads until the tool has exited and the terminal has been quiet for a
  // moment (Wine's console may still be writing, and Wine's helpers may
  // hold the terminal open).
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(15);
  std::string shown;
  bool exited = false;
  while (Clock::now() < deadline) {
    struct pollfd ready {};
    ready.fd = master;
    ready.events = POLLIN;
    if (::poll(&ready, 1, 300) > 0) {
      char buffer[4096];
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;  // every holder of the terminal has closed it
      shown.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (exited) break;
    exited = ::waitpid(pid, nullptr, WNOHANG) == pid;
  }
  if (!exited) {
    test::killGroup(pid);
    ::waitpid(pid, nullptr, 0);
  }
  ::close(master);
  return shown;
}

TEST(FileNameTest, ATerminalShowsTheNamesAsTyped) {
  ScopedEnvironment environment;
  environment.set("LC_ALL", "C.UTF-8");
  for (const std::string name : {"Äö.mp", "Łódź.mp", "карта.mp", "東京 map.mp"}) {
    TempDir dir;
    writeFile(dir.file(name), kMap);
    const std::string shown = runOnTerminal({name}, dir.path());
    EXPECT_NE(shown.find("Open input file:  " + name + "\r"), std::string::npos)
        << name << ": " << shown;
    EXPECT_NE(shown.find("Open output file: " + name + ".vorn.mp\r"), std::string::npos)
        << name << ": " << shown;
    EXPECT_NE(shown.find("DONE!"), std::string::npos) << name << ": " << shown;
  }
}

}  // namespace
}  // namespace tarvik
