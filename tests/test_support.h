// Helpers shared by the tests: a scoped temporary folder, whole-file reads
// and writes, the texts a run prints, the folder of real maps, and in-memory
// byte streams that can be told to fail.
#ifndef TARVIK_TESTS_TEST_SUPPORT_H_
#define TARVIK_TESTS_TEST_SUPPORT_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_stream.h"

namespace tarvik::test {

// A fresh folder under the system's temporary folder, removed with all its
// content when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, std::string_view bytes);
// The names of the entries of `dir`, sorted.
std::vector<std::string> fileNames(const TempDir& dir);

// What the tool prints first on every run, and its usage text, with LF line
// ends, written here once for every test that checks what a run shows.
inline constexpr std::string_view kBannerText =
    "Tarvik. v.0.1\nBelmora to Quenlyn prepare\nCity indexing support\n\n\n";
inline constexpr std::string_view kUsageText =
    "No arguments...\n\n"
    "Usage: Tarvik.exe [-c MaxType] mpfile.mp \n\n"
    "  mpfile.mp   - will be corrected BelmoraTypes of objects:\n"
    "                POI:      0xF000-0xF600 -> 0x6800-0x6E00\n"
    "                Lines:    0x3d-0x49 -> 0x2d-0x39\n"
    "                Polygons: 0x80-0x93 -> 0x54-0x67\n"
    "                          0x94-0x98 -> 0x21-0x25\n"
    "  -c MaxType  - will set property City=Y for POI that Type <= MaxType\n"
    "                for example: -c 0x0c00\n";

// What a run prints, with LF line ends, once it has opened both files of
// the map `input`, and what it prints in all when it converts the map.
inline std::string announcedText(std::string_view input) {
  const std::string name(input);
  return "Open input file:  " + name + "\nOpen output file: " + name +
         ".vorn.mp\n\nProcessing...\n";
}
inline std::string succeededText(std::string_view input) {
  return std::string(kBannerText) + announcedText(input) + "\nDONE!\n";
}

// `text` as a text-mode stream writes it: every line feed as CR LF.
inline std::string withCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

// Where the real maps of the workplace are kept, or empty when the folder is
// not there (tests that use them then skip).
std::filesystem::path realMapsFolder();

// Serves `bytes` in reads of at most `chunk` bytes; fails every read from
// byte `failAt` on (never when failAt is npos). Told to, it leaves stale
// bytes (line ends and the filter's triggers) in all of each buffer it is
// given past what a read stores, as a buffer that held earlier data would,
// so that a reader that looks past what a read stored sees them.
//
// It fills each buffer once: a read that goes on right after the bytes that
// the previous read stored fills only what lies past the previous buffer's
// end, since the rest of its buffer is still stale (a reader writes nothing
// past the bytes read).
class StringSource final : public ByteSource {
 public:
  explicit StringSource(std::string bytes, size_t chunk = SIZE_MAX,
                        size_t failAt = std::string::npos)
      : bytes_(std::move(bytes)), chunk_(chunk), failAt_(failAt) {}

  void fillWithStaleBytes() { stale_ = true; }

  ReadResult read(char* buffer, size_t capacity) override {
    if (stale_) leaveStaleBytes(buffer, capacity);
    if (position_ >= failAt_) return {0, true};
    size_t n = std::min({capacity, chunk_, bytes_.size() - position_});
    if (failAt_ != std::string::npos) n = std::min(n, failAt_ - position_);
    bytes_.copy(buffer, n, position_);
    position_ += n;
    staleFrom_ = address(buffer) + n;
    return {n, false};
  }

 private:
  static uintptr_t address(const char* at) { return reinterpret_cast<uintptr_t>(at); }

  // Makes [buffer, buffer + capacity) stale, writing only what is not stale
  // already: [staleFrom_, staleTo_) is. Copies a pattern a block at a time.
  void leaveStaleBytes(char* buffer, size_t capacity) {
    const uintptr_t from = address(buffer);
    const uintptr_t to = from + capacity;
    size_t at = 0;
    if (from == staleFrom_ && to >= staleTo_) at = staleTo_ - from;
    static const std::string pattern = [] {
      constexpr std::string_view kStale("\n\r\nT[=\r\x1a[END]\n", 14);
      std::string bytes;
      while (bytes.size() < 4096) bytes += kStale;
      return bytes;
    }();
    while (at < capacity) {
      const size_t size = std::min(capacity - at, pattern.size());
      pattern.copy(buffer + at, size);
      at += size;
    }
    staleTo_ = to;
  }

  std::string bytes_;
  size_t chunk_;
  size_t failAt_;
  size_t position_ = 0;
  bool stale_ = false;
  // The part of the last buffer past what the last read stored.
  uintptr_t staleFrom_ = 0;
  uintptr_t staleTo_ = 0;
};

// Collects what is written, and the size of each write; refuses any write
// that would take it past `capacity` bytes, keeping only what fitted (like
// a full disk).
class StringSink final : public ByteSink {
 public:
  explicit StringSink(size_t capacity = SIZE_MAX) : capacity_(capacity) {}

  bool write(const char* data, size_t size) override {
    writeSizes_.push_back(size);
    const size_t room = capacity_ - bytes_.size();
    bytes_.append(data, std::min(size, room));
    return size <= room;
  }

  const std::string& bytes() const { return bytes_; }
  int writes() const { return static_cast<int>(writeSizes_.size()); }
  const std::vector<size_t>& writeSizes() const { return writeSizes_; }

 private:
  size_t capacity_;
  std::string bytes_;
  std::vector<size_t> writeSizes_;
};

}  // namespace tarvik::test

#endif  // TARVIK_TESTS_TEST_SUPPORT_H_
