#include "convert/text_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/test_support.h"

namespace tarvik {
namespace {

using test::StringSink;

TEST(TextWriterTest, WritesLineFeedsAsCrLfAndNothingElse) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"a\n", "a\r\n"},
      {"\n\n", "\r\n\r\n"},
      {"no end", "no end"},
      {"\r\n", "\r\r\n"},
      {"", ""},
      {std::string_view("\0\n", 2), std::string_view("\0\r\n", 3)},
  };
  // A capacity of 2 splits every CR LF pair and every run of text.
  for (const size_t capacity : {size_t{2}, size_t{3}, TextWriter::kDefaultCapacity}) {
    for (const auto& [text, bytes] : cases) {
      StringSink sink;
      TextWriter writer(sink, capacity);
      EXPECT_TRUE(writer.write(text));
      EXPECT_TRUE(writer.flush());
      EXPECT_EQ(sink.bytes(), bytes) << "capacity " << capacity;
    }
  }
}

// A piece goes out with the unchanged lines before it: as it came when the
// text to write is its own, else that text. Unchanged bytes next to each
// other are held and go out as one stretch; everything goes out in order,
// whatever the buffer's size.
TEST(TextWriterTest, WritesPiecesAndTheLinesBeforeThemInOrder) {
  const std::string block =
      "a\r\nb\r\nc\r\nType=1\r\n" + std::string(TextWriter::kDefaultCapacity + 7, 'L');
  const std::string_view bytes(block);
  const std::string_view typeLine = "Type=1\n";
  const Piece stretchOnly{bytes.substr(0, 6), {}, {}, false};
  const Piece crLfLine{{}, "c\n", bytes.substr(6, 3), true};
  const Piece changed{{}, typeLine, bytes.substr(9, 8), true};
  const Piece afterStretch{bytes.substr(0, 6), "c\n", bytes.substr(6, 3), true};
  const Piece large{{}, bytes.substr(17), bytes.substr(17), false};
  const Piece lineFeedLine{{}, "lf\n", {}, false};
  const Piece noLineEnd{{}, "end", {}, false};
  for (const size_t capacity : {size_t{2}, size_t{5}, TextWriter::kDefaultCapacity}) {
    StringSink sink;
    TextWriter writer(sink, capacity);
    writer.write(stretchOnly, stretchOnly.text);
    writer.write(crLfLine, crLfLine.text);
    writer.write(changed, "Type=2\nCity=Y\n");
    writer.write(lineFeedLine, lineFeedLine.text);
    writer.write(afterStretch, "x\n");
    writer.write(large, large.text);
    writer.write(noLineEnd, noLineEnd.text);
    writer.write(afterStretch, afterStretch.text);
    EXPECT_TRUE(writer.flush());
    EXPECT_EQ(sink.bytes(), "a\r\nb\r\nc\r\nType=2\r\nCity=Y\r\nlf\r\na\r\nb\r\nx\r\n" +
                                std::string(large.written) + "enda\r\nb\r\nc\r\n")
        << "capacity " << capacity;
  }
}

// Lines put together in room() are taken where they lie.
TEST(TextWriterTest, TakesWhatIsPutTogetherInItsRoom) {
  StringSink sink;
  TextWriter writer(sink, 8);
  writer.write("abcde");
  char* const room = writer.room(4).data();
  std::copy_n("x\r\ny\r\n", 6, room);
  const Piece piece{std::string_view(room, 3), "y\n", std::string_view(room + 3, 3), false};
  writer.write(piece, piece.text);
  EXPECT_TRUE(writer.flush());
  EXPECT_EQ(sink.bytes(), "abcdex\r\ny\r\n");
}

// Held bytes are copied when asked, so that their memory may be used again.
TEST(TextWriterTest, CopiesHeldBytesWhenAsked) {
  StringSink sink;
  TextWriter writer(sink);
  std::string block = "x\r\n";
  const Piece x{{}, "x\n", block, false};
  writer.write(x, x.text);
  writer.copyHeld();
  block = "y\r\n";
  const Piece y{{}, "y\n", block, false};
  writer.write(y, y.text);
  EXPECT_TRUE(writer.flush());
  EXPECT_EQ(sink.bytes(), "x\r\ny\r\n");
}

TEST(TextWriterTest, BuffersUntilFull) {
  StringSink sink;
  TextWriter writer(sink, 8);
  writer.write("abc\n");
  EXPECT_EQ(sink.writes(), 0);
  writer.write("defgh");
  EXPECT_EQ(sink.bytes(), "abc\r\ndef");
  writer.flush();
  EXPECT_EQ(sink.bytes(), "abc\r\ndefgh");
}

TEST(TextWriterTest, TheFirstFailureSticks) {
  StringSink sink(4);
  TextWriter writer(sink, 3);
  EXPECT_TRUE(writer.write("ab"));
  EXPECT_FALSE(writer.write("cdefgh"));
  EXPECT_TRUE(writer.failed());
  const int writes = sink.writes();
  EXPECT_FALSE(writer.write("more"));
  EXPECT_FALSE(writer.flush());
  EXPECT_EQ(sink.writes(), writes);
}

}  // namespace
}  // namespace tarvik
