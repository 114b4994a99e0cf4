// Run control: one run of the tool from its arguments to its exit status.
//
// Prints the banner, reads the command line, opens the input and then the
// output (input path + ".vorn.mp"), converts the map and reports the outcome
// on `console`: "\nDONE!\n" and status 0, or one failure message and status
// 1, after which a failure to open a file waits for a key press.
#ifndef TARVIK_APP_RUN_H_
#define TARVIK_APP_RUN_H_

#include <string>
#include <vector>

#include "app/console.h"

namespace tarvik {

// `args` are the arguments after the program name. Returns the exit status.
int runTool(const std::vector<std::string>& args, Console& console);

}  // namespace tarvik

#endif  // TARVIK_APP_RUN_H_
