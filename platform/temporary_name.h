// The name a new file has beside the output while it is written or given
// its place, on every platform: the output's name, cut short where a name
// would grow too long for the file system, then ".tmp-" and six letters
// that make it a name of its own. POSIX names are bytes and Windows names
// UTF-16 units; either file system takes 255 of them in a name.
#ifndef TARVIK_PLATFORM_TEMPORARY_NAME_H_
#define TARVIK_PLATFORM_TEMPORARY_NAME_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvik {

inline constexpr size_t kMaxNameLength = 255;
inline constexpr size_t kTemporarySuffixLength = 11;  // ".tmp-" and six letters

// The temporary name beside `name` (a name, not a path), its six letters
// drawn from `seed`: callers mix a clock, the process's number and a count
// into it, so that two runs, or two tries of one run, differ. Only the
// first kMaxNameLength - kTemporarySuffixLength units of `name` are kept; a
// cut may fall inside a character of several units, which leaves the name
// odd but unique and no longer than allowed.
template <typename Char>
std::basic_string<Char> temporaryName(std::basic_string_view<Char> name, uint64_t seed) {
  constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr std::string_view kMark = ".tmp-";
  std::basic_string<Char> result(name.substr(0, kMaxNameLength - kTemporarySuffixLength));
  for (const char c : kMark) result += static_cast<Char>(c);
  uint64_t bits = seed * 0x9E3779B97F4A7C15u;
  for (int i = 0; i < 6; ++i) {
    result += static_cast<Char>(kLetters[bits % kLetters.size()]);
    bits = bits / kLetters.size() * 0x5851F42D4C957F2Du + 0x14057B7EF767814Fu;
  }
  return result;
}

}  // namespace tarvik

#endif  // TARVIK_PLATFORM_TEMPORARY_NAME_H_
