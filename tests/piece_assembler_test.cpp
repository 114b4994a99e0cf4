/*
 * Checks how an input is cut into pieces when it arrives in blocks whose seams have nothing to do
 * with its lines. A helper feeds the blocks to one assembler and gathers what it hands out. One
 * test compares that with pieces written out by hand, the other with a reference model on a longer
 * input, so a result that depends on the block size fails.
 */
#include "convert/piece_assembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/reference_model.h"
#include "tests/test_support.h"

namespace tarvik {
namespace {

// Feeds `input` in blocks of `blockSize` bytes and collects every piece,
// the last one included, up to the end of the input.
std::vector<std::string> cutPieces(std::string_view input, size_t blockSize) {
  PieceAssembler assembler;
  std::vector<std::string> pieces;
  for (size_t offset = 0; offset < input.size(); offset += blockSize) {
    // The block dies at the end of this round, so an unfinished piece must live on in the
    // assembler, not as a pointer into the block.
    const std::string block(input.substr(offset, blockSize));  // a block of its own
    const char* at = block.data();
    const char* const end = at + block.size();
    // One block may hold many pieces: feed moves `at` past what it took, and the loop goes on from
    // there.
    while (at < end) {
      switch (assembler.feed(&at, end)) {
        case PieceAssembler::Fed::NeedMore:
          break;
        case PieceAssembler::Fed::Piece:
          // The bytes are copied out before clear, which makes room for the next piece.
          pieces.emplace_back(assembler.piece());
          assembler.clear();
          break;
        case PieceAssembler::Fed::InputEnded:
          // The 0x1A may come mid-line: "a\nb\x1a" still gives "b". Returning here drops the rest
          // of this block and all later ones.
          if (!assembler.empty()) pieces.emplace_back(assembler.piece());
          return pieces;
      }
    }
  }
  // A last line without a line feed is still held here. The check keeps "\r\r\r" from giving one
  // empty piece instead of none.
  if (!assembler.empty()) pieces.emplace_back(assembler.piece());
  return pieces;
}

struct PieceCase {
  const char* name;
  std::string input;
  std::vector<std::string> pieces;
};

TEST(PieceAssemblerTest, CutsPiecesAfterTranslation) {
  // The limit of 65,535 bytes includes the line feed: 65,534 letters and "\n" make one piece,
  // while 65,535 letters fill a piece and leave "\n" as the next.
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
  for (const size_t blockSize : {size_t{1}, size_t{3}, size_t{4096}, size_t{1} << 20}) {
    for (const PieceCase& c : cases) {
      EXPECT_EQ(cutPieces(c.input, blockSize), c.pieces) << c.name << ", blocks of " << blockSize;
    }
  }
}

TEST(PieceAssemblerTest, AgreesWithTheModelAtEveryBlockSize) {
  std::string input;
  for (int i = 0; i < 2000; ++i) {
    input += "Line " + std::to_string(i) + (i % 3 != 0 ? "\r\n" : "\n");
  }
  // Longer than two full pieces: 65,535, 65,535, then 8,930 bytes and the line feed. The CR at the
  // very end must add no piece.
  input += std::string(140000, 'x') + "\r\n\r";
  for (const size_t blockSize : {size_t{1}, size_t{7}, size_t{65536}}) {
    EXPECT_EQ(cutPieces(input, blockSize), test::referencePieces(input))
        << "blocks of " << blockSize;
  }
}

}  // namespace
}  // namespace tarvik
