#include "platform/file.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/wide_text.h"
#include "platform/wide_text_sink.h"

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
  WindowsInputFile(HANDLE handle, const FileIdentity& identity)
      : handle_(handle), identity_(identity) {}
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

  const FileIdentity& identity() const override { return identity_; }

 private:
  const HANDLE handle_;
  const FileIdentity identity_;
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

  bool close() override {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

// Standard output. The bytes come from run control in WTF-8, as the names
// in them do; the line-end translation is done above, exactly as for files,
// so no C runtime text mode is involved. A console is given the text in
// UTF-16, so that a name in any script shows as it was typed; a file or pipe
// gets the bytes of redirectedOutputBytes().
class StandardOutput final : public WideTextSink {
 protected:
  bool writeText(std::u16string_view text) override {
    const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
      return writeConsole(handle, std::wstring(text.begin(), text.end()));
    }
    const std::string bytes = redirectedOutputBytes(text, encodeInAnsiCodePage);
    return writeAll(handle, bytes.data(), bytes.size());
  }

 private:
  // Older consoles refuse very long writes; a chunk never ends between the
  // two halves of a surrogate pair.
  static constexpr size_t kConsoleChunk = 8192;

  static bool writeConsole(HANDLE handle, std::wstring_view text) {
    while (!text.empty()) {
      size_t size = std::min(text.size(), kConsoleChunk);
      if (size < text.size() && text[size - 1] >= 0xD800 && text[size - 1] <= 0xDBFF) --size;
      DWORD written = 0;
      if (!WriteConsoleW(handle, text.data(), static_cast<DWORD>(size), &written, nullptr) ||
          written == 0) {
        return false;
      }
      text.remove_prefix(std::min<size_t>(written, text.size()));
    }
    return true;
  }

  // `text` in the ANSI code page, or nothing when a character of it has no
  // exact place there (no best-fit look-alikes: "Ł" must not become "L").
  static std::optional<std::string> encodeInAnsiCodePage(std::u16string_view utf16) {
    const std::wstring text(utf16.begin(), utf16.end());
    // A UTF-8 ANSI code page takes no best-fit flag and reports no default
    // character; it fails instead on an unpaired surrogate.
    const bool utf8 = GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* const usedDefaultOut = utf8 ? nullptr : &usedDefault;
    const int length = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(CP_ACP, flags, text.data(), length, nullptr, 0, nullptr,
                                         usedDefaultOut);
    if (size <= 0 || usedDefault) return std::nullopt;
    std::string bytes(static_cast<size_t>(size), '\0');
    if (WideCharToMultiByte(CP_ACP, flags, text.data(), length, bytes.data(), size, nullptr,
                            usedDefaultOut) != size ||
        usedDefault) {
      return std::nullopt;
    }
    return bytes;
  }
};

// The file name that `path`, in WTF-8, stands for.
std::wstring widePath(const std::string& path) {
  const std::u16string wide = utf16FromWtf8(path);
  return std::wstring(wide.begin(), wide.end());
}

// The identity of the open file `handle`. Only a file on a disk has one;
// anything else (a pipe, a console) is reported as not regular, with the
// device and index 0.
FileIdentity identityOf(HANDLE handle) {
  FileIdentity identity;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return identity;
  }
  identity.device = info.dwVolumeSerialNumber;
  identity.index = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  identity.regular = true;
  identity.size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  return identity;
}

// True when `output` is the file that `input` describes. Only two files on a
// disk can be one.
bool sameFile(HANDLE output, const FileIdentity& input) {
  if (!input.regular) return false;
  const FileIdentity identity = identityOf(output);
  return identity.regular && identity.device == input.device && identity.index == input.index;
}

}  // namespace

bool openClosedStandardStreams() {
  return true;
}

ByteSink& standardOutput() {
  static StandardOutput output;
  return output;
}

std::unique_ptr<InputFile> InputFile::open(const std::string& path) {
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory cannot be opened at all.
  const HANDLE handle =
      CreateFileW(widePath(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<WindowsInputFile>(handle, identityOf(handle));
}

std::unique_ptr<OutputFile> OutputFile::create(const std::string& path, const InputFile& input) {
  // Opened without truncating, so that a name that leads back to the input
  // can be refused before a byte of it is lost; truncated after the check.
  const HANDLE handle = CreateFileW(widePath(path).c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  if (sameFile(handle, input.identity()) ||
      (GetFileType(handle) == FILE_TYPE_DISK && !SetEndOfFile(handle))) {
    CloseHandle(handle);
    return nullptr;
  }
  return std::make_unique<WindowsOutputFile>(handle);
}

}  // namespace tarvik
