// Reads a map's raw bytes into a block of its own and hands them out, after
// the text-mode translation, as views into that block (convert/piece.h):
// one piece at a time where the line filter may change it, and the rest in
// stretches of lines that go out as they are. The reader keeps such lines
// in its block until something else must go out, and the caller may have
// it keep a piece that the filter left as it came too (keep()), so that a
// stretch runs on across the pieces that the filter does not change, and
// the output gets it in one copy. A kept stretch goes out before the next
// read, and before it gets too long to be still in the processor's cache
// when the output copies it (kKeptLimit).
//
// The text-mode rules, all applied here: every carriage return is dropped
// wherever it stands; a 0x1A byte ends the input (neither it nor anything
// after it is handed out, and no read follows the one that brought it); a
// line longer than kMaxPieceLength bytes is cut into pieces of that many.
// Other bytes, NUL included, pass unchanged. A stretch of CR LF lines is
// handed out with its CRs, which the output would put back
// (Piece::Form::kCrLf); a line that the filter is given, LF or CR LF, is
// handed out without its line end, where it lies in the block.
//
// Whether the filter may change a piece comes from the filter's triggers for
// its present state: a piece without any of their bytes may not.
//
// Given an output (start()), the reader writes LF lines there itself: the
// runs of plain ones translated in the same pass as it scans them
// (LineScanner::translatePlainLines), so that such a run is read once, not
// once by the scan and again by the writer's translation, and each other
// whole LF line that goes out as it came, a kept piece included, at once
// with its CR LF (TextWriter::writeLine), its end being known. Only CR LF
// lines, and the pieces cut short, are then kept in stretches.
#ifndef TARVIK_CONVERT_PIECE_READER_H_
#define TARVIK_CONVERT_PIECE_READER_H_

#include <cstddef>
#include <string_view>
#include <vector>

#include "convert/aligned_buffer.h"
#include "convert/line_scanner.h"
#include "convert/piece.h"
#include "convert/text_writer.h"
#include "convert/vector_set.h"
#include "mapfilter/line_filter.h"
#include "platform/byte_stream.h"

namespace tarvik {

class PieceReader final {
 public:
  // A reader whose reads are of up to `blockSize` (> 0) bytes, and whose
  // scans run the kernels of `vectors`. It takes all its memory here:
  // throws std::bad_alloc when that cannot be had.
  explicit PieceReader(size_t blockSize, const VectorSet& vectors = chosenVectorSet());
  PieceReader(const PieceReader&) = delete;
  PieceReader& operator=(const PieceReader&) = delete;

  // Reads `input` from here on, from its first byte; forgets what it read
  // before. `input` must outlive the reading. With an `output`, which must
  // too, the reader writes runs of plain lines there itself; REQUIRES: the
  // caller writes there each piece handed out before it calls next()
  // again, so that the output gets everything in order.
  void start(ByteSource& input, TextWriter* output = nullptr);

  // Stores in *piece the next piece that the filter may change, judged by
  // `triggers`, those of the filter that will take it (one of
  // LineFilter::allTriggers()), or else the next stretch of lines that go
  // out as they are: those that it may not change, with the pieces kept
  // among them. A piece or stretch lies whole in the block, whatever the
  // reads it came in. Returns false, and reads no more, at the end of the
  // input (the source's end or a 0x1A) or at a read error. The view is
  // valid until the next call or start(). REQUIRES: keep() or replace() was
  // called after the last piece that the filter may change.
  bool next(const LineFilter::Triggers& triggers, Piece* piece);

  // The piece that the filter may change, last handed out, goes out as it
  // came: with the stretch of lines around it, or, a whole LF line with an
  // output, to the output at once.
  void keep();
  // That piece goes out as the caller writes it in its place: stores in
  // *before the stretch of lines kept before it, which must go out first,
  // and returns true; false when there are none. The view is valid until
  // the next call of next() or start().
  bool replace(Piece* before);

  // Whether the input ended with a read error. The pieces before it have all
  // been handed out; the bytes of an unfinished one are dropped.
  bool failed() const { return failed_; }

 private:
  // Room before the reads for an unfinished line carried over to the next
  // read: it holds no line end, but maybe a CR as its last byte, so it is at
  // most kMaxPieceLength + 1 bytes long; with it, the reads start on a page.
  static constexpr size_t kCarryRoom = kMaxPieceLength + 1;
  // A kept stretch goes out once it is this long, so that the output copies
  // it while it is still in the first-level data cache, where its scan left
  // it.
  static constexpr size_t kKeptLimit = size_t{16} << 10;

  // What ends a line.
  enum class End {
    kLineFeed,  // an LF
    kCrLf,      // a CR LF
    kCut,       // nothing: the piece limit, or the end of the input
    kNone,      // the block ends first (the next read may go on with the
                // line), or nothing of the input is left
    kUnsure,    // for applyRules() to say: scanAt() saw no LF or CR LF
  };
  struct Line {
    size_t length;  // the bytes before what ends the line
    End end;
    bool trigger;  // whether one of those bytes is a trigger
  };
  // The bytes of an LF or a CR LF end.
  static size_t sizeOf(End end) { return end == End::kCrLf ? 2 : end == End::kLineFeed ? 1 : 0; }

  // Cuts the next piece that the filter may change into *piece, keeping the
  // lines before it, as far as the block holds whole lines and they end
  // alike; false, having kept what it passed, when it cuts none.
  bool cut(const LineScanner& scanner, Piece* piece);
  // Hands out the stretch kept so far into *piece; false when it is empty.
  bool handOutKept(Piece* piece);
  // Writes the kept stretch, LF lines, to output_, if there is one.
  void writeKeptText();
  // Writes the LF line of `length` bytes at `at` (without its LF) to
  // output_, after the kept stretch. Inline in the loop, which it is part
  // of for most lines of an LF map.
  [[gnu::always_inline]] void writeLineOut(const char* at, size_t length) {
    writeKeptText();
    output_->writeLine(std::string_view(at, length), static_cast<size_t>(end_ - at));
  }
  // Passes the run of plain lines at at_, in form `crLf`, as far as the
  // block holds them: for LF lines with an output, writes the kept stretch
  // and the run to output_ as far as translatePlainLines() goes; keeps the rest
  // of the run, as far as kKeptLimit allows.
  void passPlainLines(const LineScanner& scanner, bool crLf);
  // The line at `at`, in a block that ends at `end`, as far as the scanner
  // sees it: an LF or CR LF end that the limit and the block hold, else
  // kUnsure.
  static Line scanAt(const LineScanner& scanner, const char* at, const char* end);
  // What ends the line at at_, which scanAt() found `line` to be, with the
  // text-mode rules applied on the way: drops every lone CR from the block,
  // scanning the line again, and ends the input at a 0x1A.
  Line applyRules(const LineScanner& scanner, Line line);
  // Drops every CR from `from` on that no LF follows (and one at the end,
  // if the input ends there), moving the bytes after it forward.
  void dropLoneCarriageReturns(char* from);
  // Reads the next bytes after the unfinished line, if there is one, in as
  // many reads as it takes to bring a line end or a piece's worth; sets
  // ended_ at the end of the input or on an error.
  void readBlock();

  ByteSource* input_ = nullptr;
  TextWriter* output_ = nullptr;
  const size_t blockSize_;
  AlignedBuffer block_;
  char* at_;            // the next byte of the block to look at
  char* end_;           // the end of the bytes read
  bool ended_ = false;  // nothing more is to be read
  bool failed_ = false;
  // The stretch kept so far: the lines from keptFrom_ up to at_, or up to
  // the piece handed out, all in one form. (A piece with no line end goes
  // with either form.)
  const char* keptFrom_;
  size_t kept_ = 0;
  Piece::Form keptForm_ = Piece::Form::kText;
  // The piece handed out for the filter, until keep() or replace(): where
  // its bytes lie in the block, as they came, and their form.
  bool pieceOut_ = false;
  const char* pieceAt_ = nullptr;
  size_t pieceSize_ = 0;
  Piece::Form pieceForm_ = Piece::Form::kText;
  // The scanner of each of the filter's states, by Triggers::state.
  std::vector<LineScanner> scanners_;
};

}  // namespace tarvik

#endif  // TARVIK_CONVERT_PIECE_READER_H_
