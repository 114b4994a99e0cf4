#include "convert/text_writer.h"

#include <gtest/gtest.h>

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

TEST(TextWriterTest, WritesLinesRawBytesAndReservedTextInOrder) {
  // Raw bytes larger than the buffer go out in order with the rest.
  const std::string large(TextWriter::kDefaultCapacity + 7, 'L');
  for (const size_t capacity : {size_t{2}, size_t{5}, TextWriter::kDefaultCapacity}) {
    StringSink sink;
    TextWriter writer(sink, capacity);
    writer.writeLine("abc");
    writer.writeRaw("x\ry\n");
    writer.write("z\n");
    writer.writeRaw(large);
    writer.writeLine("");
    char* const room = writer.reserve(2);
    room[0] = 'r';
    room[1] = 's';
    writer.commit(room + 2);
    EXPECT_TRUE(writer.flush());
    EXPECT_EQ(sink.bytes(), "abc\r\nx\ry\nz\r\n" + large + "\r\nrs") << "capacity " << capacity;
  }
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
