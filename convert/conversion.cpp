#include "convert/conversion.h"

#include "convert/piece.h"
#include "convert/piece_reader.h"
#include "convert/text_writer.h"
#include "mapfilter/line_filter.h"

namespace tarvik {

// Takes the next piece, filters it if the filter may change it, and writes
// what comes out, until the input ends or the output fails.
ConversionOutcome convertMap(ByteSource& input, ByteSink& output, const RunOptions& options,
                             size_t blockSize) {
  TextWriter writer(output);
  PieceReader reader(input, writer, blockSize);
  LineFilter filter(options);
  Piece piece;
  while (!writer.failed() && reader.next(filter.triggers(), &piece)) {
    writer.write(piece, piece.mayChange ? filter.filterLine(piece.text) : piece.text);
  }
  if (!writer.flush()) return ConversionOutcome::WriteFailed;
  return reader.failed() ? ConversionOutcome::ReadFailed : ConversionOutcome::Done;
}

}  // namespace tarvik
