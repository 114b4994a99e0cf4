/*
 * Backs the in-memory file system and the recording console with which tests drive run control.
 * Opening hands out an input over a copy of the stored bytes, and creating an output hands out a
 * buffer that reaches the shared file map only when committed. Faults registered by path are
 * looked up at open or create time and fixed into the object returned. The console's queries are
 * derived from its one ordered list of calls.
 */
#include "tests/run_fakes.h"

#include <algorithm>
#include <cerrno>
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

// Gathers what is written, and puts it in the file system's entry for its
// path only at commit(), as the disk's output does: until then the entry
// holds what it held before.
class FakeOutputFile final : public OutputFile {
 public:
  // Keeps a reference to the file system's own map, so the file system must outlive the outputs it
  // creates.
  FakeOutputFile(std::map<std::string, std::string>& files, std::string path, size_t capacity,
                 bool commitFails)
      : files_(files), path_(std::move(path)), capacity_(capacity), commitFails_(commitFails) {}

  bool write(const char* data, size_t size) override {
    // The inner min keeps the unsigned subtraction from going below zero. With a capacity of 9 and
    // 6 bytes held, a write of 5 has room for 3: those are kept and the call returns false.
    const size_t room = capacity_ - std::min(capacity_, bytes_.size());
    bytes_.append(data, std::min(size, room));
    return size <= room;
  }
  FileStatus commit() override {
    if (commitFails_) return {EIO};
    files_[path_] = std::move(bytes_);
    return {};
  }

 private:
  std::map<std::string, std::string>& files_;
  const std::string path_;
  std::string bytes_;
  const size_t capacity_;
  const bool commitFails_;
};

}  // namespace

std::unique_ptr<InputFile> FakeFileSystem::openInput(const std::string& path) {
  const auto file = files_.find(path);
  if (file == files_.end() || refused_.count(path) != 0) return nullptr;
  const auto failure = readFailures_.find(path);
  return std::make_unique<FakeInputFile>(
      file->second, failure == readFailures_.end() ? std::string::npos : failure->second);
}

OpenedOutput FakeFileSystem::createOutput(const std::string& path, const InputFile& /*input*/) {
  if (refused_.count(path) != 0) return {nullptr, {EACCES}};
  const auto capacity = writeCapacities_.find(path);
  return {std::make_unique<FakeOutputFile>(
              files_, path, capacity == writeCapacities_.end() ? SIZE_MAX : capacity->second,
              commitFailures_.count(path) != 0),
          {}};
}

std::vector<std::string> RecordingConsole::messages() const {
  std::vector<std::string> messages;
  for (const std::string& call : calls_) {
    // Markers share the list with printed text, so they are filtered out by value, which keeps
    // them out of printed() too.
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
