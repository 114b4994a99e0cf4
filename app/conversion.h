// The read-filter-write loop: the whole conversion of one map, from a raw
// input stream to a raw output stream, with the text-mode translation on
// both sides. Run control calls it with the two files; tests and the fuzzer
// call it with streams in memory.
#ifndef TARVIK_APP_CONVERSION_H_
#define TARVIK_APP_CONVERSION_H_

#include "mapfilter/run_options.h"
#include "platform/byte_stream.h"

namespace tarvik {

enum class ConversionStatus { Done, ReadFailed, WriteFailed };

// Converts all of `input` into `output`. On Done everything has been handed
// to `output`. On ReadFailed the pieces read before the error have been
// written; on WriteFailed the output holds some prefix of the result.
ConversionStatus convertMap(ByteSource& input, ByteSink& output, const RunOptions& options);

}  // namespace tarvik

#endif  // TARVIK_APP_CONVERSION_H_
