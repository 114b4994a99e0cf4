#include "platform/file.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace tarvik {
namespace {

// One ReadFile or WriteFile call takes a DWORD count.
constexpr size_t kMaxTransfer = size_t{1} << 30;

// Other programs may read, write, rename or delete either file meanwhile:
// the tool locks nothing.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Writes all `size` bytes to `handle`, in calls of at most kMaxTransfer.
bool writeAll(HANDLE handle, const char* data, size_t size) {
  while (size > 0) {
    DWORD n = 0;
    if (!WriteFile(handle, data, static_cast<DWORD>(std::min(size, kMaxTransfer)), &n, nullptr) ||
        n == 0) {
      return false;
    }
    data += n;
    size -= n;
  }
  return true;
}

class WindowsInputFile final : public InputFile {
 public:
  explicit WindowsInputFile(HANDLE handle) : handle_(handle) {}
  ~WindowsInputFile() override { CloseHandle(handle_); }
  WindowsInputFile(const WindowsInputFile&) = delete;
  WindowsInputFile& operator=(const WindowsInputFile&) = delete;

  ReadResult read(char* buffer, size_t capacity) override {
    DWORD n = 0;
    if (!ReadFile(handle_, buffer, static_cast<DWORD>(std::min(capacity, kMaxTransfer)), &n,
                  nullptr)) {
      // A pipe whose writer has gone is at its end, not broken.
      return {0, GetLastError() != ERROR_BROKEN_PIPE};
    }
    return {n, false};
  }

  HANDLE handle() const { return handle_; }

 private:
  const HANDLE handle_;
};

class WindowsOutputFile final : public OutputFile {
 public:
  explicit WindowsOutputFile(HANDLE handle) : handle_(handle) {}
  ~WindowsOutputFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  WindowsOutputFile(const WindowsOutputFile&) = delete;
  WindowsOutputFile& operator=(const WindowsOutputFile&) = delete;

  bool write(const char* data, size_t size) override { return writeAll(handle_, data, size); }

  // WriteFile gathers only into unbuffered files, so the spans are joined
  // here into large writes instead of one system call each.
  bool writeSpans(const ByteSpan* spans, size_t count) override {
    if (!staging_) staging_ = std::make_unique<char[]>(kStagingSize);
    size_t used = 0;
    for (size_t i = 0; i < count; ++i) {
      const char* data = spans[i].data;
      size_t size = spans[i].size;
      while (size > 0) {
        if (used == kStagingSize) {
          if (!write(staging_.get(), used)) return false;
          used = 0;
        }
        const size_t room = std::min(size, kStagingSize - used);
        std::memcpy(staging_.get() + used, data, room);
        used += room;
        data += room;
        size -= room;
      }
    }
    return used == 0 || write(staging_.get(), used);
  }

  bool close() override {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) != 0;
  }

 private:
  static constexpr size_t kStagingSize = size_t{1} << 20;
  HANDLE handle_;
  std::unique_ptr<char[]> staging_;
};

// Standard output as raw bytes: the line-end translation is done above,
// exactly as for files, so no C runtime text mode is involved.
class StandardOutput final : public ByteSink {
 public:
  bool write(const char* data, size_t size) override {
    const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    return writeAll(handle, data, size);
  }
};

bool sameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION first;
  BY_HANDLE_FILE_INFORMATION second;
  if (!GetFileInformationByHandle(a, &first) || !GetFileInformationByHandle(b, &second))
    return false;
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

}  // namespace

ByteSink& standardOutput() {
  static StandardOutput output;
  return output;
}

std::unique_ptr<InputFile> InputFile::open(const std::string& path) {
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory cannot be opened at all.
  const HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<WindowsInputFile>(handle);
}

std::unique_ptr<OutputFile> OutputFile::create(const std::string& path, const InputFile& input) {
  // Opened without truncating, so that a name that leads back to the input
  // can be refused before a byte of it is lost; truncated after the check.
  const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  const HANDLE inputHandle = static_cast<const WindowsInputFile&>(input).handle();
  if (sameFile(handle, inputHandle) ||
      (GetFileType(handle) == FILE_TYPE_DISK && !SetEndOfFile(handle))) {
    CloseHandle(handle);
    return nullptr;
  }
  return std::make_unique<WindowsOutputFile>(handle);
}

}  // namespace tarvik
