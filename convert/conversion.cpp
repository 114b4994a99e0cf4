#include "convert/conversion.h"

#include <algorithm>
#include <deque>
#include <string>
#include <string_view>

#include "mapfilter/line_filter.h"
#include "convert/block_reader.h"
#include "convert/byte_set.h"
#include "convert/piece_assembler.h"
#include "convert/plain_lines.h"
#include "convert/text_writer.h"

namespace tarvik {
namespace {

// For one set of the filter's trigger bytes: the skips over lines without
// them, for either line end, and the bytes at which the scan of one line
// stops (line ends, the end-of-input mark and the triggers).
struct Scanners {
  std::string triggers;
  PlainLineScanner plainCrLfLines;
  PlainLineScanner plainLfLines;
  ByteSet stops;
};

// The filter switches between a few trigger sets, twice per object, so the
// scanners for each set are built once. It names its sets by constant texts,
// so a set is first looked up by where its text lies.
class ScannerCache final {
 public:
  const Scanners& forTriggers(std::string_view triggers) {
    for (const Known& known : known_) {
      if (known.text.data() == triggers.data() && known.text.size() == triggers.size()) {
        return *known.scanners;
      }
    }
    const Scanners& scanners = find(triggers);
    known_[1] = known_[0];
    known_[0] = {triggers, &scanners};
    return scanners;
  }

 private:
  const Scanners& find(std::string_view triggers) {
    for (const Scanners& entry : entries_) {
      if (entry.triggers == triggers) return entry;
    }
    entries_.push_back({std::string(triggers), PlainLineScanner(LineEnds::CrLf, triggers),
                        PlainLineScanner(LineEnds::Lf, triggers),
                        ByteSet(std::string(kLineEndBytes).append(triggers))});
    return entries_.back();
  }

  struct Known {
    std::string_view text;
    const Scanners* scanners = nullptr;
  };
  std::deque<Scanners> entries_;  // stable addresses
  Known known_[2];
};

bool isPiece(std::string_view text, std::string_view piece) {
  return text.data() == piece.data() && text.size() == piece.size();
}

}  // namespace

// Most lines of a map end in a plain LF or CR LF, within the piece limit, and
// most of those hold no byte the filter acts on. Such lines are not looked at
// one by one: the plain-line scan passes over runs of them, and an unchanged
// CR LF line already has its written form, so a run of them goes to the
// writer as one span of the block (a run of LF lines is copied with its CRs
// added). A line with a trigger byte is filtered where it lies; only lines
// with a lone CR, a 0x1A, or a seam of the block or of the piece limit are
// cut by the piece assembler.
ConversionStatus convertMap(ByteSource& input, ByteSink& output, const RunOptions& options,
                            size_t blockSize, ReadMode readMode) {
  BlockReader reader(input, std::max<size_t>(blockSize, 1), readMode);
  TextWriter writer(output);
  LineFilter filter(options);
  PieceAssembler assembler;
  ScannerCache scannerCache;
  const ByteSet lineEnds(kLineEndBytes);
  const Scanners* scanners = &scannerCache.forTriggers(filter.triggerBytes());
  bool afterBareLineFeed = false;

  // Filters `piece` and returns the text to write.
  const auto filterPiece = [&](std::string_view piece) {
    const std::string_view text = filter.filterLine(piece);
    scanners = &scannerCache.forTriggers(filter.triggerBytes());
    return text;
  };
  const auto finish = [&] {
    if (!assembler.empty()) writer.write(filterPiece(assembler.piece()));
    return writer.flush() ? ConversionStatus::Done : ConversionStatus::WriteFailed;
  };

  for (;;) {
    // Runs written in place refer to the block: they go out before it is
    // handed back to be read into again.
    if (!writer.flush()) return ConversionStatus::WriteFailed;
    const BlockReader::Block block = reader.next();
    if (block.failed) return ConversionStatus::ReadFailed;
    if (block.bytes == 0) return finish();

    char* const start = block.data;
    const char* at = start;
    const char* const end = at + block.bytes;
    const char* run = at;  // start of unchanged CR LF lines not yet written
    const auto endRun = [&] {
      if (at > run) writer.writeInPlace(std::string_view(run, static_cast<size_t>(at - run)));
    };
    // Filters the CR LF line from `at` to `carriageReturn` where it lies: its
    // CR lends its place to the LF so that the piece is one span of the block
    // (which is ours to change), and gets it back after. The line then joins
    // the run: unchanged, or overwritten by its new text where that is one
    // line of the same length (a type code moved within its digits, the
    // common change), so that the output stays one span.
    const auto filterCrLfLine = [&](const char* carriageReturn) {
      char* const writable = start + (carriageReturn - start);
      *writable = '\n';
      const std::string_view piece(at, static_cast<size_t>(carriageReturn + 1 - at));
      const std::string_view text = filterPiece(piece);
      *writable = '\r';
      if (!isPiece(text, piece)) {
        const std::string_view content = text.substr(0, text.size() - 1);
        if (text.size() == piece.size() && text.back() == '\n' &&
            content.find('\n') == std::string_view::npos) {
          std::copy(content.begin(), content.end(), start + (at - start));
        } else {
          endRun();
          writer.write(text);
          run = carriageReturn + 2;
        }
      }
      at = carriageReturn + 2;
    };
    // Filters the LF line from `at` to `lineFeed` and writes its text.
    const auto filterLfLine = [&](const char* lineFeed) {
      const std::string_view piece(at, static_cast<size_t>(lineFeed + 1 - at));
      const std::string_view text = filterPiece(piece);
      endRun();
      if (isPiece(text, piece)) {
        writer.writeLine(piece.substr(0, piece.size() - 1));
      } else {
        writer.write(text);
      }
      at = lineFeed + 1;
      run = at;
    };
    while (at < end) {
      if (assembler.empty()) {
        // A line that starts with a stop byte (an empty line, an object's
        // header, the Type line after it) is not plain and is short: it
        // goes straight to the scan of one line below. Otherwise the skip
        // expects the line end the last line had.
        const bool startsWithStop = scanners->stops.contains(*at);
        if (!startsWithStop) {
          if (afterBareLineFeed) {
            // Plain LF lines gain their CRs as the writer copies them.
            const PlainRunEnd runEnd = scanners->plainLfLines.skip(at, end);
            if (runEnd.line > at) {
              endRun();
              writer.write(std::string_view(at, static_cast<size_t>(runEnd.line - at)));
              at = runEnd.line;
              run = at;
            }
            if (at == end) break;
            if (runEnd.lineEnd != nullptr) {
              filterLfLine(runEnd.lineEnd);
              continue;
            }
          } else {
            const PlainRunEnd runEnd = scanners->plainCrLfLines.skip(at, end);
            at = runEnd.line;  // the plain lines join the run
            if (at == end) break;
            if (runEnd.lineEnd != nullptr) {
              filterCrLfLine(runEnd.lineEnd);
              continue;
            }
          }
        }
        const char* const limit = at + std::min(static_cast<size_t>(end - at), kMaxPieceLength);
        const char* stop = startsWithStop ? at : scanners->stops.findFirst(at, limit);
        const bool trigger = stop < limit && !lineEnds.contains(*stop);
        if (trigger) stop = lineEnds.findFirst(stop, limit);

        if (stop < limit && *stop == '\n') {
          afterBareLineFeed = true;
          if (trigger) {
            filterLfLine(stop);
          } else {
            endRun();
            writer.writeLine(std::string_view(at, static_cast<size_t>(stop - at)));
            at = stop + 1;
            run = at;
          }
          continue;
        }
        afterBareLineFeed = false;
        if (stop < limit && *stop == '\r' && stop + 1 < end && stop[1] == '\n') {
          if (trigger) {
            filterCrLfLine(stop);
          } else {
            at = stop + 2;  // the line joins the run as it stands
          }
          continue;
        }
      }
      endRun();
      switch (assembler.feed(&at, end)) {
        case PieceAssembler::Fed::NeedMore:
          break;
        case PieceAssembler::Fed::Piece:
          writer.write(filterPiece(assembler.piece()));
          assembler.clear();
          break;
        case PieceAssembler::Fed::InputEnded:
          return finish();
      }
      run = at;
    }
    endRun();
    if (writer.failed()) return ConversionStatus::WriteFailed;
  }
}

}  // namespace tarvik
