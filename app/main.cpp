// The tarvik command: converts a Polish-format map from the Belmora type
// codes to the Quenlyn ones. See README.md for the command line.
//
// Run control works on what it is given; here it is given the real things:
// the disk, standard output and the terminal's key wait, and whether the
// console window is the tool's alone.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/file_system.h"
#include "app/memory_reserve.h"
#include "app/run.h"
#include "app/run_failure.h"
#include "app/usage_wait.h"
#include "convert/vector_set.h"
#include "platform/arguments.h"
#include "platform/file.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  // Nothing can be reported safely without them, so the run ends at once.
  if (!tarvik::openClosedStandardStreams()) return tarvik::kExitFailure;
  // Before anything is allocated: from here on, memory that runs out is
  // reported, never an abort. run control reports it once its console
  // stands; before that, or without even the reserve, it is reported here.
  const tarvik::MemoryReserve reserve;
  if (!reserve.held()) return tarvik::reportOutOfMemory(tarvik::standardOutput());
  try {
    // A TARVIK_VECTOR_SET that cannot be had is said once, on standard error.
    const std::string& vectorSetNote = tarvik::processVectorSet().note;
    if (!vectorSetNote.empty()) static_cast<void>(std::fputs(vectorSetNote.c_str(), stderr));
    const std::vector<std::string> args = tarvik::commandLineArguments(argc, argv);
    tarvik::TextConsole console(tarvik::standardOutput(), tarvik::standardOutputIsTerminal(),
                                tarvik::waitForKeyPress);
    tarvik::DiskFileSystem files;
    const bool usageWaits = tarvik::usageWaitsForKey(args.size(), tarvik::consoleState());
    return tarvik::runTool(args, console, files, usageWaits);
  } catch (const std::bad_alloc&) {
    return tarvik::reportOutOfMemory(tarvik::standardOutput());
  }
}
