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

inline constexpr size_t kDefaultBlockSize = size_t{512} << 10;

// Converts all of `input` into `output`, reading blocks of `blockSize` bytes.
// On Done everything has been handed to `output`. On ReadFailed the lines
// read before the error have been written; on WriteFailed the output holds
// some prefix of the result.
ConversionStatus convertMap(ByteSource& input, ByteSink& output, const RunOptions& options,
                            size_t blockSize = kDefaultBlockSize);

}  // namespace tarvik

#endif  // TARVIK_APP_CONVERSION_H_
