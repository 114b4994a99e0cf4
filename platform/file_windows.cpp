#include "platform/file.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/temporary_name.h"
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
  // Takes `handle`. With a `newFile` name, `handle` is that new file, open
  // with its deletion pending, so that it goes when the process ends
  // without commit(), however it ends; commit() puts it over `target`.
  // Without, `handle` is the output itself, written in place.
  WindowsOutputFile(HANDLE handle, std::wstring newFile, std::wstring target)
      : handle_(handle), newFile_(std::move(newFile)), target_(std::move(target)) {}
  ~WindowsOutputFile() override {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    CloseHandle(handle_);
    if (!newFile_.empty()) DeleteFileW(newFile_.c_str());
  }
  WindowsOutputFile(const WindowsOutputFile&) = delete;
  WindowsOutputFile& operator=(const WindowsOutputFile&) = delete;

  bool write(const char* data, size_t size) override { return writeAll(handle_, data, size); }

  FileStatus commit() override {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (newFile_.empty()) return {CloseHandle(handle) != 0 ? 0 : static_cast<int>(GetLastError())};
    DWORD error = 0;
    if (!setDeletion(handle, false)) error = GetLastError();
    if (!CloseHandle(handle) && error == 0) error = GetLastError();
    if (error == 0 && !MoveFileExW(newFile_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      error = GetLastError();
    }
    if (error != 0) DeleteFileW(newFile_.c_str());
    return {static_cast<int>(error)};
  }

  // Sets or clears the pending deletion of the open file `handle`.
  static bool setDeletion(HANDLE handle, bool deleteFile) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleteFile ? TRUE : FALSE;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
  }

 private:
  HANDLE handle_;
  const std::wstring newFile_;
  const std::wstring target_;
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

namespace {

// A different seed for each name a process draws.
uint64_t nameSeed() {
  static uint64_t count = 0;
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return static_cast<uint64_t>(now.QuadPart) ^ (uint64_t{GetCurrentProcessId()} << 40) ^
         (++count << 20);
}

// The path of the file open as `handle`, its links followed; empty if the
// system cannot tell.
std::wstring finalPath(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size =
        GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    if (size == 0) return std::wstring();
    if (size < path.size()) {
      path.resize(size);
      return path;
    }
    path.resize(size);
  }
}

FileStatus lastError() {
  return {static_cast<int>(GetLastError())};
}

// The output itself, opened for writing and truncated, as a plain open
// would, once it is known not to be `input`.
OpenedOutput openInPlace(const std::wstring& path, const FileIdentity& input) {
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {nullptr, lastError()};
  if (sameFile(handle, input)) {
    CloseHandle(handle);
    return {nullptr, {ERROR_INVALID_PARAMETER}};
  }
  if (GetFileType(handle) == FILE_TYPE_DISK && !SetEndOfFile(handle)) {
    const FileStatus status = lastError();
    CloseHandle(handle);
    return {nullptr, status};
  }
  return {std::make_unique<WindowsOutputFile>(handle, std::wstring(), std::wstring()), {}};
}

}  // namespace

OpenedOutput OutputFile::create(const std::string& path, const InputFile& input) {
  const FileIdentity& inputIdentity = input.identity();
  std::wstring target = widePath(path);
  // An existing output: which file it is, through any link, and whether the
  // user may write it: not when it has the read-only attribute, which
  // Windows keeps whatever the access list says (and Wine, run as root,
  // would not enforce), nor when an open for writing is refused (its access
  // list denies it). One that is no file on a disk (a device) is written in
  // place.
  const HANDLE older = CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const bool exists = older != INVALID_HANDLE_VALUE;
  if (exists) {
    BY_HANDLE_FILE_INFORMATION info{};
    const bool onDisk = GetFileType(older) == FILE_TYPE_DISK;
    const bool known = onDisk && GetFileInformationByHandle(older, &info);
    const bool folder = known && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool readOnly = known && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    const bool same = sameFile(older, inputIdentity);
    const std::wstring linked = onDisk ? finalPath(older) : std::wstring();
    CloseHandle(older);
    if (folder) return {nullptr, {ERROR_DIRECTORY}};
    if (same) return {nullptr, {ERROR_INVALID_PARAMETER}};
    if (readOnly) return {nullptr, {ERROR_ACCESS_DENIED}};
    if (!onDisk) return openInPlace(target, inputIdentity);
    if (!linked.empty()) target = linked;
    const HANDLE writable = CreateFileW(target.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (writable == INVALID_HANDLE_VALUE) return {nullptr, lastError()};
    CloseHandle(writable);
  }
  // The new file's name: the output's own beside it
  // (platform/temporary_name.h).
  const size_t nameStart = target.find_last_of(L"\\/") + 1;
  const std::wstring folderPart = target.substr(0, nameStart);
  const std::wstring_view name = std::wstring_view(target).substr(nameStart);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring newFile = folderPart;
    newFile += temporaryName<wchar_t>(name, nameSeed());
    const HANDLE handle = CreateFileW(newFile.c_str(), GENERIC_WRITE | DELETE, kShareAll, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      break;
    }
    // Pending deletion: a run that ends without commit() leaves nothing.
    WindowsOutputFile::setDeletion(handle, true);
    return {std::make_unique<WindowsOutputFile>(handle, std::move(newFile), std::move(target)), {}};
  }
  // A folder that takes no new file: the output in place, as before.
  return openInPlace(target, inputIdentity);
}

}  // namespace tarvik
