#include "convert/text_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "tests/vector_set_params.h"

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
  // A capacity of 1 or 2 splits every CR LF pair and every run of text.
  for (const size_t capacity : {size_t{1}, size_t{2}, size_t{3}, TextWriter::kDefaultCapacity}) {
    for (const auto& [text, bytes] : cases) {
      StringSink sink;
      TextWriter writer(sink, capacity);
      EXPECT_TRUE(writer.write(text));
      EXPECT_TRUE(writer.flush());
      EXPECT_EQ(sink.bytes(), bytes) << "capacity " << capacity;
    }
  }
}

class TextWriterSetTest : public test::VectorSetTest {};
TARVIK_TEST_EVERY_VECTOR_SET(TextWriterSetTest);

// Longer texts, which go through the translate kernel, with every set:
// every length up to past two steps of the widest, with a line feed every
// so many bytes or none, one after another, so that a step meets a line
// feed at each of its lanes and the buffer's end at each place.
TEST_P(TextWriterSetTest, TranslatesLongTextsWithLineFeedsAnywhere) {
  {
    for (const size_t capacity : {size_t{100}, size_t{129}, TextWriter::kDefaultCapacity}) {
      StringSink sink;
      TextWriter writer(sink, capacity, vectors());
      std::string expected;
      for (size_t length = 33; length <= 200; ++length) {
        for (const size_t every : {0, 1, 2, 3, 7, 31, 32, 33, 64}) {
          std::string text(length, 'x');
          for (size_t i = 0; i < length; ++i) {
            text[i] = every > 0 && i % every == every - 1 ? '\n' : static_cast<char>('a' + i % 26);
          }
          EXPECT_TRUE(writer.write(text));
          expected += test::withCrLf(text);
        }
      }
      EXPECT_TRUE(writer.flush());
      const std::string& bytes = sink.bytes();
      const auto differ =
          std::mismatch(bytes.begin(), bytes.end(), expected.begin(), expected.end());
      EXPECT_TRUE(bytes == expected)
          << "capacity " << capacity << ": " << bytes.size() << " bytes for " << expected.size()
          << ", the first wrong one at " << (differ.first - bytes.begin());
    }
  }
}

// Bytes in their written form go out as they are, in order with text.
TEST(TextWriterTest, WritesBytesAsTheyAreInOrderWithText) {
  for (const size_t capacity : {size_t{1}, size_t{2}, size_t{5}, TextWriter::kDefaultCapacity}) {
    StringSink sink;
    TextWriter writer(sink, capacity);
    writer.writeAsIs("a\r\nb\r\n");
    writer.write("Type=2\nCity=Y\n");
    writer.writeAsIs("\n\r");
    writer.write("end");
    EXPECT_TRUE(writer.flush());
    EXPECT_EQ(sink.bytes(), "a\r\nb\r\nType=2\r\nCity=Y\r\n\n\rend") << "capacity " << capacity;
  }
}

// A line given without its LF goes out with CR LF after it, whatever its
// length, the bytes the writer may read past it (only what the line holds
// is taken) and the room left in the buffer.
TEST(TextWriterTest, WritesALineWithCrLfAfterIt) {
  // Past each line, bytes that must not go out.
  const std::string source = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ" +
                             std::string(100, '=') + std::string(64, '!');
  for (const size_t length :
       {size_t{0}, size_t{1}, size_t{31}, size_t{32}, size_t{33}, size_t{150}}) {
    for (const size_t past : {size_t{0}, size_t{1}, size_t{40}}) {
      for (const size_t capacity : {size_t{3}, size_t{40}, TextWriter::kDefaultCapacity}) {
        // The readable bytes alone, so that a memory checker sees a read
        // past them.
        const std::vector<char> readable(source.begin(),
                                         source.begin() + static_cast<ptrdiff_t>(length + past));
        StringSink sink;
        TextWriter writer(sink, capacity);
        writer.write("x\n");
        writer.writeLine(std::string_view(readable.data(), length), readable.size());
        writer.writeLine("next", 4);
        EXPECT_TRUE(writer.flush());
        EXPECT_EQ(sink.bytes(), "x\r\n" + source.substr(0, length) + "\r\nnext\r\n")
            << "length " << length << ", " << past << " past it, capacity " << capacity;
      }
    }
  }
}

// Every write but flush()'s is a whole buffer, so that each lands at a
// multiple of the buffer's size, whatever the sizes written.
TEST(TextWriterTest, HandsTheSinkOnlyWholeBuffers) {
  StringSink sink;
  TextWriter writer(sink, 64);
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    const std::string line = std::string(static_cast<size_t>(i % 37), 'x') + "\n";
    if (i % 3 == 0) {
      writer.writeAsIs(test::withCrLf(line));
    } else {
      writer.write(line);
    }
    expected += test::withCrLf(line);
  }
  EXPECT_TRUE(writer.flush());
  EXPECT_EQ(sink.bytes(), expected);
  ASSERT_FALSE(sink.writeSizes().empty());
  for (size_t i = 0; i + 1 < sink.writeSizes().size(); ++i) {
    EXPECT_EQ(sink.writeSizes()[i], 64u) << i;
  }
  EXPECT_LE(sink.writeSizes().back(), 64u);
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
  EXPECT_FALSE(writer.writeAsIs("more"));
  EXPECT_FALSE(writer.flush());
  EXPECT_EQ(sink.writes(), writes);
}

// A writer started on another sink writes there as a new stream.
TEST(TextWriterTest, StartsAgainOnAnotherSink) {
  TextWriter writer(4);
  StringSink full(0);
  writer.start(full);
  EXPECT_FALSE(writer.write("lost\n"));
  StringSink sink;
  writer.start(sink);
  EXPECT_TRUE(writer.write("a\n"));
  EXPECT_TRUE(writer.flush());
  EXPECT_EQ(sink.bytes(), "a\r\n");
}

}  // namespace
}  // namespace tarvik
