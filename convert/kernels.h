// The kernels of a vector set (convert/vector_set.h): the inner loops of the
// line scanner and the text writer, each written once for each set's
// instructions. The scanner's kernels take what they look for as a
// ScanTable, which the scanner builds from its triggers; the kernels that
// compare with the triggers take at most two (ScanTable::fewTriggers), and
// the scanner takes the portable ones for more.
//
// Every kernel reads nothing outside the range it is given and writes
// nothing outside the room it is given, and gives the same result in every
// set; the sets differ only in how many bytes a step takes and how.
#ifndef TARVIK_CONVERT_KERNELS_H_
#define TARVIK_CONVERT_KERNELS_H_

#include <array>
#include <cstddef>
#include <cstdint>

#if (defined(__SSE2__) || defined(_M_X64)) && !defined(TARVIK_PORTABLE_SCANNER)
#define TARVIK_SSE2_KERNELS 1
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(TARVIK_PORTABLE_SCANNER)
#define TARVIK_WIDE_KERNELS 1  // the avx2 set
#endif

namespace tarvik {

struct LineScan {
  size_t length;  // the bytes before the first line-end byte, or all of them
  bool trigger;   // whether one of those bytes is a trigger
};

// What the scans look for.
struct ScanTable {
  static constexpr uint8_t kPlainClass = 0;
  static constexpr uint8_t kLineEndClass = 1;
  static constexpr uint8_t kTriggerClass = 2;
  // The class of each byte value.
  std::array<uint8_t, 256> classes{};
  // Whether there are at most two triggers (line-end bytes aside).
  bool fewTriggers = true;
  // Those triggers, each repeated across a vector of 16 bytes; unused ones
  // hold line feeds, which the scans never count as triggers.
  alignas(16) std::array<std::array<char, 16>, 2> triggerVectors{};
  // The plain range: the 32 byte values v with (v & kPlainRangeBits) ==
  // plainRange, which hold neither a trigger nor a control byte. A step
  // whose bytes all lie in it passes after one test.
  static constexpr uint8_t kPlainRangeBits = 0xE0;
  uint8_t plainRange = 0x20;
};

// What translatePlainLines() passed.
struct PlainCopy {
  size_t in;   // the input bytes of the whole lines passed
  size_t out;  // the bytes written for them
  bool ended;  // whether the run of plain lines ends at `in`
};

struct Kernels {
  // As LineScanner::scan().
  LineScan (*scan)(const ScanTable& table, const char* begin, const char* limit);
  // As LineScanner::plainLines().
  size_t (*plainLines)(const ScanTable& table, const char* begin, const char* limit, bool crLf);
  // Passes the run of plain LF lines at the start of [begin, limit), as
  // plainLines() finds it with crLf false, and writes them at `out` with a
  // CR before each LF in the same pass. Writes within [out, out + room)
  // only, maybe past what it says it wrote. It may stop at any whole line's
  // end before the run's end, for the limit or the room, with `ended`
  // false; the caller goes on from there another way. Null in a set that
  // leaves the runs to the writer's translation (the portable kernels).
  PlainCopy (*translatePlainLines)(const ScanTable& table, const char* begin, const char* limit,
                                   char* out, size_t room);
  // Translates from *in, each LF as CR LF, moving *in and *out on, while a
  // whole step of the input is left before `end` and [*out, outEnd) has room
  // for its output; it may stop anywhere before `end`.
  void (*translate)(const char** in, const char* end, char** out, const char* outEnd);
};

// Each set's kernels; those of a set that the build does not have are not
// defined.
extern const Kernels kPortableKernels;
#if defined(TARVIK_SSE2_KERNELS)
extern const Kernels kSse2Kernels;
#endif
#if defined(TARVIK_WIDE_KERNELS)
extern const Kernels kAvx2Kernels;
#endif

}  // namespace tarvik

#endif  // TARVIK_CONVERT_KERNELS_H_
