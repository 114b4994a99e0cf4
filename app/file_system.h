// The files run control opens, behind one small interface, so that the whole
// run can be driven in a test over files held in memory (which can be made
// to fail on purpose) instead of the disk. The tool itself uses the disk.
#ifndef TARVIK_APP_FILE_SYSTEM_H_
#define TARVIK_APP_FILE_SYSTEM_H_

#include <memory>
#include <string>

#include "platform/file.h"

namespace tarvik {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens the existing file at `path` for reading. Returns null when it
  // cannot be opened; nothing is then created or changed.
  virtual std::unique_ptr<InputFile> openInput(const std::string& path) = 0;

  // Prepares the output at `path`, as OutputFile::create does. `input` came
  // from openInput() of this object and is still open. Fails, with the
  // reason, when the file cannot be written or is `input` itself; nothing
  // has then been changed.
  virtual OpenedOutput createOutput(const std::string& path, const InputFile& input) = 0;
};

// The disk, through InputFile::open and OutputFile::create.
class DiskFileSystem final : public FileSystem {
 public:
  std::unique_ptr<InputFile> openInput(const std::string& path) override {
    return InputFile::open(path);
  }
  OpenedOutput createOutput(const std::string& path, const InputFile& input) override {
    return OutputFile::create(path, input);
  }
};

}  // namespace tarvik

#endif  // TARVIK_APP_FILE_SYSTEM_H_
