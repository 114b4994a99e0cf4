// The command line: [-c MaxType] mpfile.mp
//
// Only the first argument is tested for the switch, and only its first two
// characters ("-c" or "-C"), so "-city" counts too. Without the switch the
// first argument is the input, whatever it looks like; arguments after the
// input are ignored.
#ifndef TARVIK_APP_COMMAND_LINE_H_
#define TARVIK_APP_COMMAND_LINE_H_

#include <optional>
#include <string>
#include <vector>

#include "app/run_failure.h"
#include "mapfilter/run_options.h"

namespace tarvik {

struct CommandLine {
  // Set when the arguments alone decide that the run fails (no arguments, a
  // bad maximum type code); the other fields are then meaningless.
  std::optional<RunFailure> failure;
  RunOptions options;
  // The input path exactly as given; absent when the switch and its value
  // come without a file name.
  std::optional<std::string> inputPath;
};

// `args` are the arguments after the program name.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// The output path for `inputPath`: the whole input name, extension included,
// followed by ".vorn.mp".
std::string outputPathFor(const std::string& inputPath);

}  // namespace tarvik

#endif  // TARVIK_APP_COMMAND_LINE_H_
