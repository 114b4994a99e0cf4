// The read-filter-write loop: the whole conversion of one map, from a raw
// input stream to a raw output stream, with the text-mode translation on
// both sides. Run control calls it with the two files; tests, benchmarks and
// the fuzzer call it with streams in memory.
#ifndef TARVIK_APP_CONVERSION_H_
#define TARVIK_APP_CONVERSION_H_

#include <cstddef>

#include "mapfilter/run_options.h"
#include "platform/byte_stream.h"

namespace tarvik {

enum class ConversionStatus { Done, ReadFailed, WriteFailed };

// The whole block is written out with one gathered write before the next
// read. On ext4 a 2 MiB write cost clearly less kernel time per byte than
// four of 512 KiB (writev 42 ms against 54 ms for a 200 MB map); the block
// and the writer's buffer still leave the peak resident size near 4.5 MiB.
inline constexpr size_t kDefaultBlockSize = size_t{2} << 20;

// Converts all of `input` into `output`, reading blocks of `blockSize` bytes.
// On Done everything has been handed to `output`. On ReadFailed the lines
// read before the error have been written; on WriteFailed the output holds
// some prefix of the result.
ConversionStatus convertMap(ByteSource& input, ByteSink& output, const RunOptions& options,
                            size_t blockSize = kDefaultBlockSize);

}  // namespace tarvik

#endif  // TARVIK_APP_CONVERSION_H_
