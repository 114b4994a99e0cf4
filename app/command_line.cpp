/*
 * Turns the arguments into a CommandLine that holds either a failure or what the run needs, and
 * derives the output name from the input name.
 */
#include "app/command_line.h"

#include "numtext/integer_text.h"

namespace tarvik {

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine result;
  if (args.empty()) {
    result.failure = RunFailure::NoArguments;
    return result;
  }
  const std::string& first = args[0];
  size_t inputIndex = 0;
  if (first.size() >= 2 && first[0] == '-' && (first[1] == 'c' || first[1] == 'C')) {
    // A missing value reads as empty text, which is no integer.
    const std::optional<int32_t> maxType = readInteger(args.size() > 1 ? args[1] : std::string());
    if (!maxType) {
      result.failure = RunFailure::BadMaxType;
      return result;
    }
    result.options.cityMarking = true;
    result.options.maxType = *maxType;
    inputIndex = 2;
  }
  // After the switch and its value the file name is args[2]; with `-c 0x0c00` alone, 2 < 2 is
  // false and inputPath stays unset.
  if (inputIndex < args.size()) result.inputPath = args[inputIndex];
  return result;
}

std::string outputPathFor(const std::string& inputPath) {
  return inputPath + ".vorn.mp";
}

}  // namespace tarvik
