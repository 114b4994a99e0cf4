// The read-filter-write loop: the whole conversion of one map, from a raw
// input stream to a raw output stream, with the text-mode translation on
// both sides. Run control calls it with the two files; tests, benchmarks and
// the fuzzer call it with streams in memory.
#ifndef TARVIK_CONVERT_CONVERSION_H_
#define TARVIK_CONVERT_CONVERSION_H_

#include <cstddef>

#include "mapfilter/run_options.h"
#include "platform/byte_stream.h"

namespace tarvik {

// How a conversion ended.
enum class ConversionOutcome { Done, ReadFailed, WriteFailed };

// A block of 256 KiB is likely still in the processor's cache when the scan
// reads it after the copy from the page cache; on real maps it ran faster
// than larger blocks and as fast as smaller ones, which take more reads. The
// peak resident size stays near 2 MiB: the block, the writer's buffer and
// the program.
inline constexpr size_t kDefaultBlockSize = size_t{256} << 10;

// Converts all of `input` into `output`, reading blocks of up to
// `blockSize` (> 0) bytes on the caller's thread. Reads nothing after a
// 0x1A byte, which ends the input. On Done everything has been handed to
// `output`. On ReadFailed the pieces completed before the error have been
// written; on WriteFailed the output holds some prefix of the result.
ConversionOutcome convertMap(ByteSource& input, ByteSink& output, const RunOptions& options,
                             size_t blockSize = kDefaultBlockSize);

}  // namespace tarvik

#endif  // TARVIK_CONVERT_CONVERSION_H_
