// The tarvik command: converts a Polish-format map from the Belmora type
// codes to the Quenlyn ones. See README.md for the command line.
#include <string>
#include <vector>

#include "app/console.h"
#include "app/run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  tarvik::StandardConsole console;
  return tarvik::runTool(args, console);
}
