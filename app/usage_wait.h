// Whether the usage text is held on screen until a key is pressed.
//
// A console window that Windows opens for the tool alone, when tarvik.exe is
// double-clicked in Explorer with no map, closes the moment the tool ends,
// before anyone has read the usage text. Only then does the tool wait for a
// key after it; from a shell, a script, with output or input redirected, or
// with any argument, the run ends at once as before.
#ifndef TARVIK_APP_USAGE_WAIT_H_
#define TARVIK_APP_USAGE_WAIT_H_

#include <cstddef>

#include "platform/terminal.h"

namespace tarvik {

// `argumentCount` counts the arguments after the program name; `console`
// is the process's console as platform/terminal.h reports it. True only for
// no argument at all, in a console that the tool alone is attached to, with
// standard output and standard input both that console. Depends on nothing
// else.
bool usageWaitsForKey(size_t argumentCount, const ConsoleState& console);

}  // namespace tarvik

#endif  // TARVIK_APP_USAGE_WAIT_H_
