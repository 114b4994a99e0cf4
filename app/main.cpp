// The tarvik command: converts a Polish-format map from the Belmora type
// codes to the Quenlyn ones. See README.md for the command line.
#include <string>
#include <vector>

#include "app/console.h"
#include "app/file_system.h"
#include "app/run.h"
#include "platform/arguments.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = tarvik::commandLineArguments(argc, argv);
  tarvik::StandardConsole console;
  tarvik::DiskFileSystem files;
  return tarvik::runTool(args, console, files);
}
