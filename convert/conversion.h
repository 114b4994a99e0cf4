// The read-filter-write loop: the whole conversion of one map, from a raw
// input stream to a raw output stream, with the text-mode translation on
// both sides. Run control calls it with the two files; tests, benchmarks and
// the fuzzer call it with streams in memory.
#ifndef TARVIK_CONVERT_CONVERSION_H_
#define TARVIK_CONVERT_CONVERSION_H_

#include <cstddef>
#include <memory>
#include <string>

#include "convert/piece_reader.h"
#include "convert/text_writer.h"
#include "convert/vector_set.h"
#include "mapfilter/run_options.h"
#include "platform/byte_stream.h"

namespace tarvik {

// How a conversion ended.
enum class ConversionOutcome { Done, ReadFailed, WriteFailed };

// The size of the reads by default. The block they go into and the
// writer's buffer are all the memory a conversion holds for the bytes, so
// that a run's resident size is theirs and the program's, whatever the
// map's size.
inline constexpr size_t kDefaultBlockSize = size_t{256} << 10;

// Owns the buffers of a conversion (the reader's block, the writer's
// buffer, the filter's scratch), allocated once, up front, so that a run
// can know it has the memory before it opens a file; a conversion then
// allocates nothing.
class Converter final {
 public:
  // A converter that reads blocks of up to `blockSize` (> 0) bytes, and
  // scans and translates with the kernels of `vectors`. Returns null when
  // the memory cannot be had (no exception escapes).
  static std::unique_ptr<Converter> create(size_t blockSize = kDefaultBlockSize,
                                           const VectorSet& vectors = chosenVectorSet());
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts all of `input` into `output`, on the caller's thread. Reads
  // nothing after a 0x1A byte, which ends the input. On Done everything has
  // been handed to `output`. On ReadFailed the pieces completed before the
  // error have been written; on WriteFailed the output holds some prefix of
  // the result. A converter may convert any number of maps, one at a time.
  ConversionOutcome convert(ByteSource& input, ByteSink& output, const RunOptions& options);

 private:
  Converter(size_t blockSize, const VectorSet& vectors);

  PieceReader reader_;
  TextWriter writer_;
  std::string filterScratch_;
};

// Converts as Converter::convert does, with a converter of its own; throws
// std::bad_alloc when the memory cannot be had.
ConversionOutcome convertMap(ByteSource& input, ByteSink& output, const RunOptions& options,
                             size_t blockSize = kDefaultBlockSize,
                             const VectorSet& vectors = chosenVectorSet());

}  // namespace tarvik

#endif  // TARVIK_CONVERT_CONVERSION_H_
