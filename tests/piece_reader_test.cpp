#include "platform/piece_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/reference_model.h"
#include "tests/test_support.h"

namespace tarvik {
namespace {

using test::StringSource;

// All pieces until the end, and the final status.
std::vector<std::string> readAll(ByteSource& source, size_t blockSize, PieceStatus* last) {
  PieceReader reader(source, blockSize);
  std::vector<std::string> pieces;
  std::string_view piece;
  while ((*last = reader.next(&piece)) == PieceStatus::Piece) pieces.emplace_back(piece);
  return pieces;
}

struct PieceCase {
  const char* name;
  std::string input;
  std::vector<std::string> pieces;
};

TEST(PieceReaderTest, CutsPiecesAfterTranslation) {
  const std::string line65535(65535, 'a');
  const PieceCase cases[] = {
      {"empty input", "", {}},
      {"LF lines", "a\nb\n", {"a\n", "b\n"}},
      {"CR LF lines", "a\r\nb\r\n", {"a\n", "b\n"}},
      {"no final line feed", "a\nb", {"a\n", "b"}},
      {"every CR goes, lone ones too", "\ra\rb\r\r\n\r", {"ab\n"}},
      {"a file of CRs only", "\r\r\r", {}},
      {"0x1A ends the input",
       "a\nb\x1a"
       "c\nd\n",
       {"a\n", "b"}},
      {"0x1A first",
       "\x1a"
       "a\n",
       {}},
      {"NUL is an ordinary byte",
       std::string("a\0b\n\0", 5),
       {std::string("a\0b\n", 4), std::string(1, '\0')}},
      {"empty lines", "\n\n", {"\n", "\n"}},
      {"a line of exactly the limit", line65535 + "\n", {line65535, "\n"}},
      {"a line one short of the limit", line65535.substr(1) + "\n", {line65535.substr(1) + "\n"}},
      {"CRs do not count towards the limit",
       std::string("\r").append(line65535, 1).append("\r\n"),
       {line65535.substr(1) + "\n"}},
      {"a 70,000-byte line",
       std::string(70000, 'b') + "\n",
       {std::string(65535, 'b'), std::string(4465, 'b') + "\n"}},
  };
  // Block sizes that put seams everywhere: every byte, odd sizes, and one
  // block for everything.
  for (const size_t blockSize :
       {size_t{1}, size_t{3}, size_t{4096}, PieceReader::kDefaultBlockSize}) {
    for (const PieceCase& c : cases) {
      StringSource source(c.input);
      PieceStatus last;
      EXPECT_EQ(readAll(source, blockSize, &last), c.pieces)
          << c.name << ", blocks of " << blockSize;
      EXPECT_EQ(last, PieceStatus::End) << c.name;
    }
  }
}

TEST(PieceReaderTest, ShortReadsFromTheSourceChangeNothing) {
  std::string input;
  for (int i = 0; i < 2000; ++i) input += "Line " + std::to_string(i) + (i % 3 ? "\r\n" : "\n");
  input += std::string(140000, 'x') + "\r\n\r";
  for (const size_t chunk : {size_t{1}, size_t{7}, size_t{65536}}) {
    StringSource source(input, chunk);
    PieceStatus last;
    EXPECT_EQ(readAll(source, 5000, &last), test::referencePieces(input)) << "chunk " << chunk;
  }
}

TEST(PieceReaderTest, AReadErrorIsNotTheEnd) {
  // The error comes after the first two lines and a part of the third.
  StringSource source("one\ntwo\nthr", SIZE_MAX, 11);
  PieceStatus last;
  EXPECT_EQ(readAll(source, 4, &last), (std::vector<std::string>{"one\n", "two\n"}));
  EXPECT_EQ(last, PieceStatus::ReadError);
}

TEST(PieceReaderTest, ErrorAndEndAreFinal) {
  StringSource failing("", SIZE_MAX, 0);
  PieceReader reader(failing);
  std::string_view piece;
  EXPECT_EQ(reader.next(&piece), PieceStatus::ReadError);
  EXPECT_EQ(reader.next(&piece), PieceStatus::ReadError);

  StringSource empty("");
  PieceReader endReader(empty);
  EXPECT_EQ(endReader.next(&piece), PieceStatus::End);
  EXPECT_EQ(endReader.next(&piece), PieceStatus::End);
}

}  // namespace
}  // namespace tarvik
