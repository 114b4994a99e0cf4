#include "convert/conversion.h"

#include <new>

#include "convert/piece.h"
#include "mapfilter/line_filter.h"

namespace tarvik {

Converter::Converter(size_t blockSize, const VectorSet& vectors)
    : reader_(blockSize, vectors), writer_(TextWriter::kDefaultCapacity, vectors) {
  filterScratch_.reserve(LineFilter::scratchSizeFor(kMaxPieceLength));
}

std::unique_ptr<Converter> Converter::create(size_t blockSize, const VectorSet& vectors) {
  try {
    return std::unique_ptr<Converter>(new Converter(blockSize, vectors));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Takes the next piece or stretch, filters it if the filter may change it,
// and writes what comes out, until the input ends or the output fails. A
// piece that the filter leaves as it came goes out with the lines around
// it, in one copy.
ConversionOutcome Converter::convert(ByteSource& input, ByteSink& output,
                                     const RunOptions& options) {
  reader_.start(input, &writer_);
  writer_.start(output);
  LineFilter filter(options, filterScratch_);
  const auto write = [this](const Piece& piece) {
    if (piece.form == Piece::Form::kCrLf) {
      writer_.writeAsIs(piece.bytes);
    } else {
      writer_.write(piece.bytes);
    }
  };
  Piece piece;
  while (!writer_.failed() && reader_.next(filter.triggers(), &piece)) {
    if (!piece.mayChange) {
      write(piece);
      continue;
    }
    const std::string_view text = filter.filterLine(piece.bytes, piece.ended);
    if (filter.leftAsItCame()) {
      reader_.keep();
      continue;
    }
    Piece before;
    if (reader_.replace(&before)) write(before);
    writer_.write(text);
  }
  if (!writer_.flush()) return ConversionOutcome::WriteFailed;
  return reader_.failed() ? ConversionOutcome::ReadFailed : ConversionOutcome::Done;
}

ConversionOutcome convertMap(ByteSource& input, ByteSink& output, const RunOptions& options,
                             size_t blockSize, const VectorSet& vectors) {
  const std::unique_ptr<Converter> converter = Converter::create(blockSize, vectors);
  if (!converter) throw std::bad_alloc();
  return converter->convert(input, output, options);
}

}  // namespace tarvik
