#include "convert/piece_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "mapfilter/line_filter.h"
#include "tests/reference_model.h"
#include "tests/test_support.h"

namespace tarvik {
namespace {

// What a reader hands out for one input, in the filter's state outside
// objects, whose triggers are '[' and '='.
struct ReadOut {
  std::string text;                    // all of it, as the filter would see it
  std::vector<std::string> mayChange;  // the pieces that the filter is given
  bool operator==(const ReadOut&) const = default;
};

// Checks what a piece or stretch must be whatever the input, and adds its
// text to out->text: a CR LF stretch with its CRs dropped, which it must
// hold only before each LF.
void addTextOf(const Piece& piece, ReadOut* out) {
  const std::string_view bytes = piece.bytes;
  EXPECT_FALSE(bytes.empty());
  if (piece.form == Piece::Form::kText) {
    EXPECT_EQ(bytes.find('\r'), std::string_view::npos) << testing::PrintToString(bytes);
    out->text += bytes;
  } else {
    EXPECT_FALSE(piece.mayChange);
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\r') {
        EXPECT_EQ(bytes.substr(i, 2), "\r\n") << testing::PrintToString(bytes);
      }
      if (bytes[i] == '\n') {
        EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r');
      }
      if (bytes[i] != '\r') out->text += bytes[i];
    }
  }
}

// Reads `input` in reads of `blockSize` bytes, from a source that serves at
// most `chunk` bytes a read and leaves stale bytes in the rest of the block.
// Every other piece that the filter may change is kept, the others are
// replaced by themselves.
ReadOut readAll(const std::string& input, size_t blockSize, size_t chunk = SIZE_MAX) {
  test::StringSource source(input, chunk);
  source.fillWithStaleBytes();
  PieceReader reader(blockSize);
  reader.start(source);
  const LineFilter::Triggers& outside = LineFilter::allTriggers()[0];
  ReadOut out;
  Piece piece;
  while (reader.next(outside, &piece)) {
    if (!piece.mayChange) {
      addTextOf(piece, &out);
      continue;
    }
    // One piece: its text before its line end, with no CR or LF, and a
    // trigger; the LF that ended it, if any, belongs to it.
    const std::string_view bytes = piece.bytes;
    EXPECT_EQ(piece.form, Piece::Form::kText);
    EXPECT_LE(bytes.size(), kMaxPieceLength);
    EXPECT_EQ(bytes.find_first_of("\r\n"), std::string_view::npos) << testing::PrintToString(bytes);
    EXPECT_NE(bytes.find_first_of(outside.bytes), std::string_view::npos);
    const std::string text = std::string(bytes) + (piece.ended ? "\n" : "");
    out.mayChange.push_back(text);
    if (out.mayChange.size() % 2 == 0) {
      reader.keep();
    } else {
      Piece before;
      if (reader.replace(&before)) addTextOf(before, &out);
      out.text += text;
    }
  }
  EXPECT_FALSE(reader.failed());
  return out;
}

// What readAll must give for an input cut into `pieces`.
ReadOut expectedOut(const std::vector<std::string>& pieces) {
  ReadOut out;
  for (const std::string& piece : pieces) {
    out.text += piece;
    if (piece.find_first_of("[=") != std::string::npos) out.mayChange.push_back(piece);
  }
  return out;
}

struct PieceCase {
  const char* name;
  std::string input;
  std::vector<std::string> pieces;
};

TEST(PieceReaderTest, CutsPiecesAfterTranslation) {
  const std::string line65535(65535, '=');
  const PieceCase cases[] = {
      {"empty input", "", {}},
      {"LF lines", "a\n=b\n", {"a\n", "=b\n"}},
      {"CR LF lines", "a=\r\nb\r\n[c\r\n", {"a=\n", "b\n", "[c\n"}},
      {"LF and CR LF lines by turns", "=a\nb\r\nc\n=d\r\n\n", {"=a\n", "b\n", "c\n", "=d\n", "\n"}},
      {"no final line feed", "a\n=b", {"a\n", "=b"}},
      {"no final line feed, no trigger", "a\r\nb", {"a\n", "b"}},
      {"every CR goes, lone ones too", "\r=a\rb\r\r\n\r", {"=ab\n"}},
      {"a lone CR in a CR LF stretch", "a\r\n=\rb\r\nc\r\n", {"a\n", "=b\n", "c\n"}},
      {"a file of CRs only", "\r\r\r", {}},
      {"0x1A ends the input",
       "a\n=b\x1a"
       "c\nd\n",
       {"a\n", "=b"}},
      {"0x1A after a CR", "=a\r\x1a\n", {"=a"}},
      {"0x1A first",
       "\x1a"
       "=\n",
       {}},
      {"NUL is an ordinary byte",
       std::string("=\0b\n\0", 5),
       {std::string("=\0b\n", 4), std::string(1, '\0')}},
      {"empty lines", "\n\n\r\n", {"\n", "\n", "\n"}},
      {"a line of exactly the limit", line65535 + "\r\n", {line65535, "\n"}},
      {"a line one short of the limit", line65535.substr(1) + "\n", {line65535.substr(1) + "\n"}},
      {"CRs do not count towards the limit",
       std::string("\r").append(line65535, 1).append("\r\n"),
       {line65535.substr(1) + "\n"}},
      {"a 140,000-byte line",
       std::string(140000, '=') + "\n",
       {line65535, line65535, std::string(8930, '=') + "\n"}},
  };
  // Reads that put seams everywhere: every byte, odd sizes, and one read
  // for everything; and short reads that leave stale bytes behind.
  for (const size_t blockSize : {size_t{1}, size_t{3}, size_t{4096}, size_t{1} << 20}) {
    for (const PieceCase& c : cases) {
      EXPECT_EQ(readAll(c.input, blockSize), expectedOut(c.pieces))
          << c.name << ", blocks of " << blockSize;
    }
  }
  for (const PieceCase& c : cases) {
    EXPECT_EQ(readAll(c.input, 4096, 5), expectedOut(c.pieces)) << c.name << ", reads of 5";
  }
}

TEST(PieceReaderTest, AgreesWithTheModelAtEveryBlockSize) {
  std::string input;
  for (int i = 0; i < 2000; ++i) {
    input += (i % 5 == 0 ? "=Line " : "Line ") + std::to_string(i) + (i % 3 != 0 ? "\r\n" : "\n");
  }
  input += std::string(140000, 'x') + "\r\n\r";
  // Many LF lines, some with a trigger.
  for (int i = 0; i < 40000; ++i) {
    input += "Line " + std::to_string(i) + (i % 500 == 0 ? "=\n" : "\n");
  }
  for (const size_t blockSize : {size_t{1}, size_t{7}, size_t{65536}}) {
    EXPECT_EQ(readAll(input, blockSize), expectedOut(test::referencePieces(input)))
        << "blocks of " << blockSize;
  }
}

}  // namespace
}  // namespace tarvik

namespace tarvik {
namespace {

// A stretch is lines that end alike, each as it came, and the pieces that
// the caller keeps go out with the lines around them: LF lines and CR LF
// lines by turns go out in stretches of their own. What is kept goes out
// before the next read (here, the one that finds the end after "i").
TEST(PieceReaderTest, HandsOutStretchesOfLinesThatEndAlike) {
  test::StringSource source("a\nb\nc\r\nd\r\ne\n=f\r\ng\r\n[h\ni");
  PieceReader reader(4096);
  reader.start(source);
  using Form = Piece::Form;
  // A piece for the filter comes without its line end, CR LF or LF, and
  // says whether it had one.
  std::vector<std::tuple<std::string, Form, bool, bool>> got;
  Piece piece;
  while (reader.next(LineFilter::allTriggers()[0], &piece)) {
    got.emplace_back(std::string(piece.bytes), piece.form, piece.mayChange, piece.ended);
    if (piece.mayChange) reader.keep();
  }
  const std::vector<std::tuple<std::string, Form, bool, bool>> expected = {
      {"a\nb\n", Form::kText, false, false},      {"c\r\nd\r\n", Form::kCrLf, false, false},
      {"e\n", Form::kText, false, false},         {"=f", Form::kText, true, true},
      {"=f\r\ng\r\n", Form::kCrLf, false, false}, {"[h", Form::kText, true, true},
      {"[h\n", Form::kText, false, false},        {"i", Form::kText, false, false}};
  EXPECT_EQ(got, expected);
}

// A piece that the caller replaces goes out as the caller writes it, after
// the lines kept before it, which the reader hands back then.
TEST(PieceReaderTest, HandsBackTheLinesBeforeAReplacedPiece) {
  test::StringSource source("a\r\n=b\r\nc\r\n=d\n");
  PieceReader reader(4096);
  reader.start(source);
  std::vector<std::string> got;
  Piece piece;
  while (reader.next(LineFilter::allTriggers()[0], &piece)) {
    if (!piece.mayChange) {
      got.emplace_back(piece.bytes);
      continue;
    }
    const std::string text = std::string(piece.bytes) + (piece.ended ? "\n" : "");
    Piece before;
    if (reader.replace(&before)) got.emplace_back("before " + std::string(before.bytes));
    got.push_back("for " + text);
  }
  const std::vector<std::string> expected = {"before a\r\n", "for =b\n", "c\r\n", "for =d\n"};
  EXPECT_EQ(got, expected);
}

// What the tests' source leaves past the bytes that each read stores is
// stale, however the reads follow one another, though it fills each buffer
// only once.
TEST(StringSourceTest, LeavesStaleBytesPastWhatEachReadStores) {
  test::StringSource source("abcdefghij", 3);
  source.fillWithStaleBytes();
  std::string buffer(16, ' ');
  // Whether the bytes of the buffer from `from` to `to` are all stale.
  const auto stale = [&buffer](size_t from, size_t to) {
    return buffer.substr(from, to - from)
               .find_first_not_of(std::string_view("\n\r\nT[=\r\x1a[END]\n", 14)) ==
           std::string::npos;
  };
  size_t at = 0;
  for (size_t read = 0; read < 3; ++read) {  // each read right after the last
    ASSERT_EQ(source.read(buffer.data() + at, buffer.size() - at).bytes, 3u);
    at += 3;
    EXPECT_TRUE(stale(at, buffer.size())) << read;
    EXPECT_EQ(buffer.substr(0, at), std::string("abcdefghij").substr(0, at));
  }
  buffer.replace(0, 9, "xxxxxxxxx");                   // as a reader would, carrying a line
  ASSERT_EQ(source.read(buffer.data(), 8).bytes, 1u);  // a read back at the start
  EXPECT_EQ(buffer[0], 'j');
  EXPECT_TRUE(stale(1, 8));
}

// A reader starts again on another input, with nothing of the first left.
TEST(PieceReaderTest, StartsAgainOnAnotherInput) {
  PieceReader reader(3);
  std::string text;
  Piece piece;
  test::StringSource first("=unfinished");
  reader.start(first);
  ASSERT_TRUE(reader.next(LineFilter::allTriggers()[0], &piece));
  test::StringSource second("b\n");
  reader.start(second);
  while (reader.next(LineFilter::allTriggers()[0], &piece)) text += piece.bytes;
  EXPECT_EQ(text, "b\n");
}

}  // namespace
}  // namespace tarvik
