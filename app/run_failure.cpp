/*
 * Turns the cause of a failed run into the text runTool prints and the choice to wait for a key,
 * keeping no state.
 */
#include "app/run_failure.h"

namespace tarvik {

// The views point at string literals, so reportOutOfMemory can print one without allocating.
std::string_view failureMessage(RunFailure failure) {
  switch (failure) {
    case RunFailure::NoArguments:
      return "No arguments...\n\n"
             "Usage: Tarvik.exe [-c MaxType] mpfile.mp \n\n"
             "  mpfile.mp   - will be corrected BelmoraTypes of objects:\n"
             "                POI:      0xF000-0xF600 -> 0x6800-0x6E00\n"
             "                Lines:    0x3d-0x49 -> 0x2d-0x39\n"
             "                Polygons: 0x80-0x93 -> 0x54-0x67\n"
             "                          0x94-0x98 -> 0x21-0x25\n"
             "  -c MaxType  - will set property City=Y for POI that Type <= MaxType\n"
             "                for example: -c 0x0c00\n";
    case RunFailure::BadMaxType:
      return "Error in MaxCity\n\n";
    case RunFailure::CannotOpenInput:
      return "Cannot open input file\n\n";
    case RunFailure::CannotOpenOutput:
      return "Cannot open output file\n\n";
    case RunFailure::CannotReadInput:
      return "Cannot read input file\n\n";
    case RunFailure::CannotWriteOutput:
      return "Cannot write output file\n\n";
    case RunFailure::OutOfMemory:
      return "Not enough memory\n\n";
  }
  // Reached only by a value that is no enumerator; having no default label lets compilers warn of
  // a missing case.
  return {};
}

RunFailure outputFailure(OutputStep step, const FileStatus& status) {
  // Tested before the step: an Open that runs out of memory gives OutOfMemory, which does not wait
  // for a key.
  if (status.outOfMemory) return RunFailure::OutOfMemory;
  return step == OutputStep::Open ? RunFailure::CannotOpenOutput : RunFailure::CannotWriteOutput;
}

bool waitsForKey(RunFailure failure) {
  // NoArguments gives false here; runTool adds its wait from usageWaitsForKey.
  return failure == RunFailure::CannotOpenInput || failure == RunFailure::CannotOpenOutput;
}

}  // namespace tarvik
