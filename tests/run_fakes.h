// Fakes for the tests of run control and its console: files held in memory
// that can be told to fail, a console that records each call, and a sink and
// key wait that record when each byte arrived.
#ifndef TARVIK_TESTS_RUN_FAKES_H_
#define TARVIK_TESTS_RUN_FAKES_H_

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/console.h"
#include "app/file_system.h"
#include "platform/byte_stream.h"

namespace tarvik::test {

// Files by path, in memory. An output takes what was written to it when it
// is committed, as the disk's does, so that files() shows what a run leaves
// behind: an earlier output, or the whole new one. Faults are set per path
// before the run.
class FakeFileSystem final : public FileSystem {
 public:
  // Puts a file holding `bytes` at `path`, in place of any there.
  void add(const std::string& path, std::string bytes) { files_[path] = std::move(bytes); }
  // Neither opening nor creating `path` succeeds from now on (no permission,
  // say); a file there stays as it is.
  void refuse(const std::string& path) { refused_.insert(path); }
  // Reads of the input at `path` fail from byte `at` on.
  void failReadingAt(const std::string& path, size_t at) { readFailures_[path] = at; }
  // An output created at `path` takes `capacity` bytes and refuses the rest,
  // keeping what fitted, as a full disk does.
  void failWritingAfter(const std::string& path, size_t capacity) {
    writeCapacities_[path] = capacity;
  }
  // Committing an output created at `path` fails (data that did not reach
  // the disk); the file there stays as it was.
  void failCommitting(const std::string& path) { commitFailures_.insert(path); }

  // Every file held, by path.
  const std::map<std::string, std::string>& files() const { return files_; }

  // Null when `path` holds no file or is refused.
  std::unique_ptr<InputFile> openInput(const std::string& path) override;
  // Null when `path` is refused.
  OpenedOutput createOutput(const std::string& path, const InputFile& input) override;

 private:
  std::map<std::string, std::string> files_;
  std::set<std::string> refused_;
  std::map<std::string, size_t> readFailures_;
  std::map<std::string, size_t> writeCapacities_;
  std::set<std::string> commitFailures_;
};

// Records each call in order: a print as its text, a wait as kWait, the
// finish as kFinish. Shows nothing.
class RecordingConsole final : public Console {
 public:
  static constexpr std::string_view kWait = "<wait for a key>";
  static constexpr std::string_view kFinish = "<finish>";

  void print(std::string_view message) override { calls_.emplace_back(message); }
  void waitForKey() override { calls_.emplace_back(kWait); }
  void finish() override { calls_.emplace_back(kFinish); }

  const std::vector<std::string>& calls() const { return calls_; }
  // The text of each print, in order.
  std::vector<std::string> messages() const;
  // The text of every print, joined.
  std::string printed() const;
  // How many times waitForKey() was called.
  int waits() const;

 private:
  std::vector<std::string> calls_;
};

// Keeps each write apart, so that a test sees which bytes went out together
// and when.
class RecordingSink final : public ByteSink {
 public:
  bool write(const char* data, size_t size) override {
    writes_.emplace_back(data, size);
    bytes_.append(data, size);
    return true;
  }

  const std::vector<std::string>& writes() const { return writes_; }
  const std::string& bytes() const { return bytes_; }

 private:
  std::vector<std::string> writes_;
  std::string bytes_;
};

// A key wait that returns at once and notes how many bytes `sink` had
// received at each call: what was on screen while the user was waited for.
class RecordingKeyWait {
 public:
  explicit RecordingKeyWait(const RecordingSink& sink) : sink_(sink) {}
  RecordingKeyWait(const RecordingKeyWait&) = delete;
  RecordingKeyWait& operator=(const RecordingKeyWait&) = delete;

  // The wait, for a TextConsole; records into this object, which must
  // outlive it.
  std::function<void()> function() {
    return [this] { shown_.push_back(sink_.bytes().size()); };
  }

  // One entry per call.
  const std::vector<size_t>& bytesShownAtEachWait() const { return shown_; }

 private:
  const RecordingSink& sink_;
  std::vector<size_t> shown_;
};

}  // namespace tarvik::test

#endif  // TARVIK_TESTS_RUN_FAKES_H_
