#include "convert/piece_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "convert/text_writer.h"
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

// Written forms have CR LF line ends only, so dropping each CR before an LF
// gives them back as text.
std::string asText(std::string_view written) {
  std::string text(written);
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// Reads `input` in reads of `blockSize` bytes, from a source that serves at
// most `chunk` bytes a read and leaves stale bytes in the rest of the block.
ReadOut readAll(const std::string& input, size_t blockSize, size_t chunk = SIZE_MAX) {
  test::StringSource source(input, chunk);
  source.fillWithStaleBytes();
  test::StringSink sink;
  TextWriter writer(sink);
  PieceReader reader(source, writer, blockSize);
  const LineFilter::Triggers& outside = LineFilter::allTriggers()[0];
  ReadOut out;
  Piece piece;
  while (reader.next(outside, &piece)) {
    out.text += asText(piece.unchangedBefore);
    out.text += piece.written.empty() ? std::string(piece.text) : asText(piece.written);
    if (piece.mayChange) out.mayChange.emplace_back(piece.text);
    writer.write(piece, piece.text);
  }
  EXPECT_FALSE(reader.failed());
  EXPECT_TRUE(writer.flush());
  EXPECT_EQ(sink.bytes(), test::withCrLf(out.text));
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
  // LF lines past the writer's buffer, so that the room the reader copies
  // them into runs out in the middle of a stretch.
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
