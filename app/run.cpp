#include "app/run.h"

#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "app/command_line.h"
#include "app/run_failure.h"
#include "convert/conversion.h"
#include "platform/file.h"

namespace tarvik {
namespace {

constexpr std::string_view kBanner =
    "Tarvik. v.0.1\n"
    "Belmora to Quenlyn prepare\n"
    "City indexing support\n\n\n";

// Everything after the banner up to the final report; returns the failure,
// if any.
std::optional<RunFailure> convertFiles(const std::vector<std::string>& args, Console& console,
                                       FileSystem& files) {
  const CommandLine commandLine = parseCommandLine(args);
  if (commandLine.failure) return commandLine.failure;
  if (!commandLine.inputPath) return RunFailure::CannotOpenInput;

  // The run's memory comes first, so that a run that cannot have it has
  // touched no file.
  const std::unique_ptr<Converter> converter = Converter::create();
  if (!converter) return RunFailure::OutOfMemory;

  const std::string& inputPath = *commandLine.inputPath;
  const std::string outputPath = outputPathFor(inputPath);
  std::unique_ptr<InputFile> input = files.openInput(inputPath);
  if (!input) return RunFailure::CannotOpenInput;
  OpenedOutput opened = files.createOutput(outputPath, *input);
  if (!opened.file) return outputFailure(OutputStep::Open, opened.status);
  std::unique_ptr<OutputFile> output = std::move(opened.file);

  // The paths are data, never a format: a '%' in a name prints as itself.
  console.print("Open input file:  " + inputPath + "\n");
  console.print("Open output file: " + outputPath + "\n");
  console.print("\nProcessing...\n");

  // The output takes the conversion only when all of it is written: a run
  // that fails leaves the output as it was.
  const ConversionOutcome outcome = converter->convert(*input, *output, commandLine.options);
  input.reset();
  if (outcome == ConversionOutcome::ReadFailed) return RunFailure::CannotReadInput;
  if (outcome == ConversionOutcome::WriteFailed) return RunFailure::CannotWriteOutput;
  const FileStatus committed = output->commit();
  if (!committed.ok()) return outputFailure(OutputStep::Commit, committed);
  return std::nullopt;
}

// Writes `text` to `output` with each line feed as CR LF, a line at a time.
void writeAsText(ByteSink& output, std::string_view text) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (!output.write(line.data(), line.size())) return;
    if (end == std::string_view::npos) return;
    if (!output.write("\r\n", 2)) return;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

int reportOutOfMemory(ByteSink& output) {
  writeAsText(output, kBanner);
  writeAsText(output, failureMessage(RunFailure::OutOfMemory));
  return kExitFailure;
}

int runTool(const std::vector<std::string>& args, Console& console, FileSystem& files,
            bool usageWaitsForKey) {
  console.print(kBanner);
  // Memory that cannot be had is a failure like any other: the output that
  // was being written goes unused, and an older one stays as it was.
  std::optional<RunFailure> failure;
  try {
    failure = convertFiles(args, console, files);
  } catch (const std::bad_alloc&) {
    failure = RunFailure::OutOfMemory;
  }
  int status = kExitSuccess;
  if (failure) {
    console.print(failureMessage(*failure));
    if (waitsForKey(*failure) || (*failure == RunFailure::NoArguments && usageWaitsForKey)) {
      console.waitForKey();
    }
    status = kExitFailure;
  } else {
    console.print("\nDONE!\n");
  }
  console.finish();
  return status;
}

}  // namespace tarvik
