/*
 * Implements the in-memory file system and the console's recorded-call queries. Opening an input
 * hands out a reader over a copy of the stored bytes, whereas creating an output hands out a
 * writer that refers to the stored entry itself. The file system must therefore outlive its
 * outputs, and faults are looked up when a file is opened or created, so later settings do not
 * reach a file already handed out.
 */
#include "tests/run_fakes.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "tests/test_support.h"

namespace tarvik::test {
namespace {

class FakeInputFile final : public InputFile {
 public:
  FakeInputFile(std::string bytes, size_t failAt) : source_(std::move(bytes), SIZE_MAX, failAt) {}
  ReadResult read(char* buffer, size_t capacity) override { return source_.read(buffer, capacity); }
  const FileIdentity& identity() const override { return identity_; }

 private:
  StringSource source_;
  const FileIdentity identity_;
};

// Writes into the file system's own entry for its path, so that what it
// took is there even after a failure.
class FakeOutputFile final : public OutputFile {
 public:
  FakeOutputFile(std::string& bytes, size_t capacity, bool closeFails)
      : bytes_(bytes), capacity_(capacity), closeFails_(closeFails) {}

  bool write(const char* data, size_t size) override {
    // Taking the minimum keeps the subtraction from wrapping below zero. With capacity 9 and 7
    // bytes held, a write of 13 appends 2 and returns false.
    const size_t room = capacity_ - std::min(capacity_, bytes_.size());
    bytes_.append(data, std::min(size, room));
    return size <= room;
  }
  bool close() override { return !closeFails_; }

 private:
  // Adding other files leaves this reference valid, since std::map does not move its elements.
  std::string& bytes_;
  const size_t capacity_;
  const bool closeFails_;
};

}  // namespace

std::unique_ptr<InputFile> FakeFileSystem::openInput(const std::string& path) {
  const auto file = files_.find(path);
  if (file == files_.end() || refused_.count(path) != 0) return nullptr;
  const auto failure = readFailures_.find(path);
  return std::make_unique<FakeInputFile>(
      file->second, failure == readFailures_.end() ? std::string::npos : failure->second);
}

std::unique_ptr<OutputFile> FakeFileSystem::createOutput(const std::string& path,
                                                         const InputFile& /*input*/) {
  // Refusal is tested before the entry is touched, so a refused path is neither created nor
  // emptied.
  if (refused_.count(path) != 0) return nullptr;
  std::string& bytes = files_[path];
  bytes.clear();
  const auto capacity = writeCapacities_.find(path);
  return std::make_unique<FakeOutputFile>(
      bytes, capacity == writeCapacities_.end() ? SIZE_MAX : capacity->second,
      closeFailures_.count(path) != 0);
}

std::vector<std::string> RecordingConsole::messages() const {
  std::vector<std::string> messages;
  for (const std::string& call : calls_) {
    // Waits and finishes are told from prints by their text alone, so a message equal to either
    // marker would be left out.
    if (call != kWait && call != kFinish) messages.push_back(call);
  }
  return messages;
}

std::string RecordingConsole::printed() const {
  std::string text;
  for (const std::string& message : messages()) text += message;
  return text;
}

int RecordingConsole::waits() const {
  return static_cast<int>(std::count(calls_.begin(), calls_.end(), kWait));
}

}  // namespace tarvik::test
