// Run control: one run of the tool from its arguments to its exit status.
//
// Prints the banner, reads the command line, opens the input and then the
// output (input path + ".vorn.mp"), converts the map and reports the outcome
// on `console`: "\nDONE!\n" and status 0, or one failure message and status
// 1, after which a failure to open a file waits for a key press. The files
// come from `files` and the messages go only to `console`, so that a test
// can give it both: the tool gives it the disk and standard output.
#ifndef TARVIK_APP_RUN_H_
#define TARVIK_APP_RUN_H_

#include <string>
#include <vector>

#include "app/console.h"
#include "app/file_system.h"

namespace tarvik {

// `args` are the arguments after the program name. Opens no file before the
// command line has been read, and creates the output only once the input is
// open. When `usageWaitsForKey` is true, the usage text shown for no
// arguments is followed by a key wait too (see app/usage_wait.h); other
// outcomes do not look at it. Calls console.finish() once, last. Returns the
// exit status.
int runTool(const std::vector<std::string>& args, Console& console, FileSystem& files,
            bool usageWaitsForKey = false);

// What runTool() shows when the run's memory cannot be had at all, before a
// console can be made: the banner and "Not enough memory", as text (line
// feeds as CR LF) written straight to `output`, which allocates nothing.
// Returns the exit status, 1.
int reportOutOfMemory(ByteSink& output);

}  // namespace tarvik

#endif  // TARVIK_APP_RUN_H_
