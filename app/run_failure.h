// The ways a run can fail, and the one place where each becomes the message
// the user sees and the exit status.
#ifndef TARVIK_APP_RUN_FAILURE_H_
#define TARVIK_APP_RUN_FAILURE_H_

#include <string_view>

#include "platform/file.h"

namespace tarvik {

enum class RunFailure {
  NoArguments,        // the usage text is shown
  BadMaxType,         // the value after -c is not an integer, or missing
  CannotOpenInput,    // also when no file name follows -c and its value
  CannotOpenOutput,   // also when the output path leads to the input itself
  CannotReadInput,    // a read error before the end of the input
  CannotWriteOutput,  // a failed write or close of the output (a full disk)
  OutOfMemory,        // the run's buffers, or any other memory, cannot be had
};

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;

// The steps of the output that can fail with a cause from the system.
enum class OutputStep {
  Open,    // OutputFile::create
  Commit,  // OutputFile::commit
};

// The failure that `status`, a failure of the output at `step`, makes:
// Not enough memory where the process's memory ran out, else the step's own.
RunFailure outputFailure(OutputStep step, const FileStatus& status);

// The message printed for `failure`, with its line feeds.
std::string_view failureMessage(RunFailure failure);

// True when the user is given time to read the message: a failure to open a
// file is often seen in a console window that closes as soon as we exit.
bool waitsForKey(RunFailure failure);

}  // namespace tarvik

#endif  // TARVIK_APP_RUN_FAILURE_H_
