// The read-filter-write loop: the whole conversion of one map, from a raw
// input stream to a raw output stream, with the text-mode translation on
// both sides. Run control calls it with the two files; tests, benchmarks and
// the fuzzer call it with streams in memory.
#ifndef TARVIK_CONVERT_CONVERSION_H_
#define TARVIK_CONVERT_CONVERSION_H_

#include <cstddef>

#include "mapfilter/run_options.h"
#include "convert/block_reader.h"
#include "platform/byte_stream.h"

namespace tarvik {

enum class ConversionStatus { Done, ReadFailed, WriteFailed };

// The whole block is written out with one gathered write before it is
// handed back. With the next block read meanwhile, 1 MiB blocks ran as fast
// as 2 MiB ones on a 200 MB map and leave the peak resident size near
// 3.6 MiB for the two blocks, the writer's buffer and the program.
inline constexpr size_t kDefaultBlockSize = size_t{1} << 20;

// Converts all of `input` into `output`, reading blocks of `blockSize` bytes,
// by default the next block while the current one is filtered and written
// (convert/block_reader.h; `input` is then read on another thread). On Done
// everything has been handed to `output`. On ReadFailed the lines read
// before the error have been written; on WriteFailed the output holds some
// prefix of the result; a read under way then is waited for, and no other
// starts.
ConversionStatus convertMap(ByteSource& input, ByteSink& output, const RunOptions& options,
                            size_t blockSize = kDefaultBlockSize,
                            ReadMode readMode = ReadMode::Ahead);

}  // namespace tarvik

#endif  // TARVIK_CONVERT_CONVERSION_H_
