#include "app/usage_wait.h"

namespace tarvik {

bool usageWaitsForKey(size_t argumentCount, const ConsoleState& console) {
  // A second process on the console (cmd, PowerShell, a batch file's cmd)
  // keeps the window open after the tool ends; a redirected stream means a
  // program, not a person, is reading or writing.
  return argumentCount == 0 && console.attachedProcesses == 1 && console.outputIsConsole &&
         console.inputIsConsole;
}

}  // namespace tarvik
