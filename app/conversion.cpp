/*
 * Passes each piece from the reader through a single line filter to the writer, until the input
 * ends or either side fails.
 */
#include "app/conversion.h"

#include <string_view>

#include "mapfilter/line_filter.h"
#include "platform/piece_reader.h"
#include "platform/text_writer.h"

namespace tarvik {

ConversionStatus convertMap(ByteSource& input, ByteSink& output, const RunOptions& options) {
  PieceReader reader(input);
  TextWriter writer(output);
  LineFilter filter(options);
  std::string_view piece;
  for (;;) {
    switch (reader.next(&piece)) {
      case PieceStatus::Piece:
        if (!writer.write(filter.filterLine(piece))) return ConversionStatus::WriteFailed;
        continue;
      case PieceStatus::End:
        // The tail of the map can still be in the writer's buffer, so Done depends on this last
        // flush succeeding.
        return writer.flush() ? ConversionStatus::Done : ConversionStatus::WriteFailed;
      case PieceStatus::ReadError:
        // Keep what was converted; the run reports the failure anyway.
        writer.flush();
        return ConversionStatus::ReadFailed;
    }
  }
}

}  // namespace tarvik
