// Fuzzes the whole conversion in memory: reading with the text-mode
// translation, the line filter and the writing, on arbitrary bytes and
// options. The first six bytes choose the options and the block size; the
// rest is the map. Each input is checked for properties, not only for
// crashes:
// - the result equals the slow reference model of the tests;
// - it equals a plain loop that filters the pieces one by one, and a piece
//   that holds neither "Type" nor "typeset=" in any case comes out unchanged;
// - every CR is followed by LF and every LF follows a CR;
// - without city marking, every piece yields at most one line and every
//   piece that ends a line exactly one;
// - converting the same input again, with other blocks, short reads into
//   buffers full of stale bytes, and with each other vector set that the
//   processor runs (the first conversion uses the best), gives the same
//   bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "convert/conversion.h"
#include "mapfilter/line_filter.h"
#include "tests/reference_model.h"
#include "tests/test_support.h"

namespace {

using tarvik::RunOptions;

std::string convert(std::string_view map, const RunOptions& options, size_t blockSize, size_t chunk,
                    bool stale, const tarvik::VectorSet& vectors) {
  tarvik::test::StringSource source(std::string(map), chunk);
  if (stale) source.fillWithStaleBytes();
  tarvik::test::StringSink sink;
  if (tarvik::convertMap(source, sink, options, blockSize, vectors) !=
      tarvik::ConversionOutcome::Done) {
    std::abort();
  }
  return sink.bytes();
}

bool mentionsKeys(std::string_view piece) {
  std::string lowered(piece);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return piece.find("Type") != std::string_view::npos ||
         lowered.find("typeset=") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  RunOptions options;
  options.cityMarking = (data[0] & 1) != 0;
  std::memcpy(&options.maxType, data + 1, 4);
  const size_t blockSize = 1 + data[5] % 64 * ((data[5] & 0x80) != 0 ? 1024 : 1);
  const std::string_view map(reinterpret_cast<const char*>(data) + 6, size - 6);

  const tarvik::VectorSet& best = tarvik::bestVectorSet(tarvik::thisProcessor());
  const std::string output = convert(map, options, blockSize, SIZE_MAX, false, best);
  if (output != tarvik::test::referenceConvert(map, options)) std::abort();
  // Each other set in the same blocks, read whole, so that its kernels see
  // the steps the first conversion's did; and the best again in other
  // blocks and short reads.
  for (const tarvik::VectorSet& vectors : tarvik::vectorSets()) {
    if (&vectors == &best || !tarvik::runs(vectors, tarvik::thisProcessor())) continue;
    if (convert(map, options, blockSize, SIZE_MAX, false, vectors) != output) std::abort();
  }
  if (convert(map, options, blockSize + 7, 3, true, best) != output) std::abort();

  std::string scratch;
  tarvik::LineFilter filter(options, scratch);
  std::string plain;
  size_t pieces = 0;
  size_t linePieces = 0;
  for (const std::string& piece : tarvik::test::referencePieces(map)) {
    const std::string_view text = filter.filterLine(piece);
    if (!mentionsKeys(piece) && text != piece) std::abort();
    plain += tarvik::test::withCrLf(text);
    ++pieces;
    if (piece.back() == '\n') ++linePieces;
  }
  if (plain != output) std::abort();

  size_t lineFeeds = 0;
  for (size_t i = 0; i < output.size(); ++i) {
    if (output[i] == '\r' && (i + 1 == output.size() || output[i + 1] != '\n')) std::abort();
    if (output[i] == '\n' && (i == 0 || output[i - 1] != '\r')) std::abort();
    if (output[i] == '\n') ++lineFeeds;
  }
  if (!options.cityMarking && (lineFeeds < linePieces || lineFeeds > pieces)) std::abort();
  return 0;
}
