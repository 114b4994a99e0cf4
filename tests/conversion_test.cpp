#include "convert/conversion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "convert/text_writer.h"

#include "tests/reference_model.h"
#include "tests/test_support.h"
#include "tests/vector_set_params.h"

// Under AddressSanitizer an allocation that fails ends the program unless
// told otherwise; a converter must be able to see it fail.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() {  // NOLINT(bugprone-reserved-identifier)
  return "allocator_may_return_null=1";
}
#endif

namespace tarvik {
namespace {

using test::StringSink;
using test::StringSource;

std::string convert(const std::string& input, const RunOptions& options,
                    size_t blockSize = kDefaultBlockSize,
                    const VectorSet& vectors = chosenVectorSet()) {
  StringSource source(input);
  StringSink sink;
  EXPECT_EQ(convertMap(source, sink, options, blockSize, vectors), ConversionOutcome::Done);
  return sink.bytes();
}

TEST(ConversionTest, ConvertsAWholeMap) {
  const std::string input =
      "TypeSet=Belmora\r\n[POI]\r\nType=0xF000\r\nLabel=x\r\n[END]\r\n"
      "[POI]\nType=0x0b00\n[END]\n[POLYGON]\r\nType=0x94\r\n[END]";
  EXPECT_EQ(convert(input, RunOptions{true, 0x0C00}),
            "TypeSet=GARMIN\r\n[POI]\r\nType=0x6800\r\nLabel=x\r\n[END]\r\n"
            "[POI]\r\nType=0x0b00\r\nCity=Y\r\n[END]\r\n[POLYGON]\r\nType=0x21\r\n[END]");
}

class ConversionSetTest : public test::VectorSetTest {};
TARVIK_TEST_EVERY_VECTOR_SET(ConversionSetTest);

// Conversions as a user sees them, each input with LF and with CR LF line
// ends, in one block and in small ones, with every vector set: each case is
// a rule that a small slip in the code would break without another test
// seeing it.
TEST_P(ConversionSetTest, ConvertsWhatAUserSees) {
  struct Case {
    const char* rule;
    RunOptions options;
    std::string_view input;  // with LF line ends
    std::string_view output;
  };
  const Case cases[] = {
      {"a header of 32 plain-looking bytes opens its object (the scanner's plain range holds "
       "no trigger, however many ranges the triggers rule out)",
       {},
       "[POLYGON]ABCDEFGHIJKLMNOPQRSTUVW\nType=0x94\n[END]\n",
       "[POLYGON]ABCDEFGHIJKLMNOPQRSTUVW\r\nType=0x21\r\n[END]\r\n"},
      {"a Type line is found by Type, whatever follows it (inside an object, the triggers are "
       "those of the inside)",
       {},
       "[POI]\nType:0xF000\n[END]\n",
       "[POI]\r\nType:0x6800\r\n[END]\r\n"},
      {"the type-set key is all of its seven letters", {}, "typesex=1\n", "typesex=1\r\n"},
      {"the type-set key in any letter case", {}, "tYPEsET=1\n", "TypeSet=GARMIN\r\n"},
      {"a Type line of 6 bytes has a one-byte window",
       {true, 10},
       "[POI]\nType=5\n[END]\n",
       "[POI]\r\nType=5\r\nCity=Y\r\n[END]\r\n"},
      {"a point above the mark is not marked",
       {true, 10},
       "[POI]\nType=11\n[END]\n",
       "[POI]\r\nType=11\r\n[END]\r\n"},
      {"[END] closes the object",
       {},
       "[POI]\n[END]\nType=0xF000\n",
       "[POI]\r\n[END]\r\nType=0xF000\r\n"},
      {"every line kind of a polyline",
       {},
       "[POLYLINE]\nType=0x3d\nLabel=Typical\nData0=(1.5,2.5),(3,4)\n[END]\n",
       "[POLYLINE]\r\nType=0x2D\r\nLabel=Typical\r\nData0=(1.5,2.5),(3,4)\r\n[END]\r\n"},
      {"the Type lines that README.md says stay as they are, and the one that changes",
       {},
       "[POLYLINE]\nType=0x4A \nType=0x4A ; road\nType = 0x4A\n Type=0x4A\ntype=0x4A\n"
       "TYPE=0x4A\nType=0x00004A\nType=1000000\nType=0x004A ; road\n[END]\n",
       "[POLYLINE]\r\nType=0x4A \r\nType=0x4A ; road\r\nType = 0x4A\r\n Type=0x4A\r\n"
       "type=0x4A\r\nTYPE=0x4A\r\nType=0x00004A\r\nType=1000000\r\nType=0x3A\r\n[END]\r\n"},
      {"the changes that README.md shows: the rest of a rewritten Type line, a type-set comment, "
       "a CR inside a line",
       {},
       "; old typeset=x\n[POI]\nType=0xF100 ; museum\nLabel=Main\rStreet\n[END]\n",
       "TypeSet=GARMIN\r\n[POI]\r\nType=0x6900\r\nLabel=MainStreet\r\n[END]\r\n"},
  };
  for (const Case& c : cases) {
    for (const bool crLf : {false, true}) {
      const std::string input = crLf ? test::withCrLf(c.input) : std::string(c.input);
      for (const size_t blockSize : {kDefaultBlockSize, size_t{5}}) {
        EXPECT_EQ(convert(input, c.options, blockSize, vectors()), c.output)
            << c.rule << (crLf ? ", CR LF" : ", LF") << ", blocks of " << blockSize;
      }
    }
  }
}

// A CR LF map with a lone CR as the last byte of a step of the run that
// follows a first line, then a step of plain bytes, then the LF, and more
// lines, a whole step of them; for steps of 32 bytes, as the sets take, and
// of 64. The CR is dropped and the line ends in CR LF.
TEST_P(ConversionSetTest, DropsAStrayCarriageReturnAtAStepsEnd) {
  const std::string more = "more lines, " + std::string(64, 'c') + "\r\nand more\r\n";
  for (const size_t width : {size_t{32}, size_t{64}}) {
    const std::string input =
        "hello\r\n" + std::string(width - 1, 'a') + "\r" + std::string(width, 'b') + "\n" + more;
    EXPECT_EQ(convert(input, RunOptions{}, kDefaultBlockSize, vectors()),
              "hello\r\n" + std::string(width - 1, 'a') + std::string(width, 'b') + "\r\n" + more)
        << "step " << width;
  }
}

// Runs of plain lines with a lone CR at every place of a long line, so
// that a CR stands on either side of every step's boundary, in LF and CR LF
// maps, the line at every alignment to the steps.
TEST_P(ConversionSetTest, DropsALoneCarriageReturnAnywhereInARun) {
  for (const bool crLf : {false, true}) {
    const std::string end = crLf ? "\r\n" : "\n";
    for (size_t first = 0; first < 4; ++first) {
      for (size_t at = 0; at < 200; ++at) {
        std::string line(200, '5');
        line[at] = '\r';
        std::string input(first, 'x');
        for (const std::string& text : {std::string("Data0=(1,2)"), line, std::string(70, '6'),
                                        std::string("Label=x"), std::string()}) {
          input += end;
          input += text;
        }
        EXPECT_EQ(convert(input, RunOptions{}, kDefaultBlockSize, vectors()),
                  test::referenceConvert(input, RunOptions{}))
            << (crLf ? "CR LF" : "LF") << ", first line " << first << ", CR at " << at;
      }
    }
  }
}

// The memory is taken before anything is read or written; a converter
// that cannot have it is not made, and no exception escapes.
TEST(ConversionTest, AConverterWithoutItsMemoryIsNotMade) {
  EXPECT_EQ(Converter::create(SIZE_MAX / 4), nullptr);
}

TEST(ConversionTest, AConverterConvertsOneMapAfterAnother) {
  const std::unique_ptr<Converter> converter = Converter::create(7);
  ASSERT_NE(converter, nullptr);
  const RunOptions options{true, 0x0C00};
  for (const std::string input :
       {"[POI]\r\nType=0xF000\r\n[END", "[POLYGON]\nType=0x94\n[END]\n", "TypeSet=x"}) {
    StringSource source(input);
    StringSink sink;
    EXPECT_EQ(converter->convert(source, sink, options), ConversionOutcome::Done);
    EXPECT_EQ(sink.bytes(), test::referenceConvert(input, options)) << input;
  }
}

// The output goes to the sink in whole writer's buffers, the last aside, so
// that each write lands at a multiple of the buffer's size.
TEST(ConversionTest, WritesWholeBuffers) {
  std::string input;
  for (int i = 0; input.size() < 3 * TextWriter::kDefaultCapacity; ++i) {
    input += "[POI]\nType=0xF000\nLabel=" + std::to_string(i) + (i % 2 == 0 ? "\r\n" : "\n");
    input += "Data0=(" + std::string(static_cast<size_t>(i % 300), '1') + ")\n[END]\n";
  }
  StringSource source(input);
  StringSink sink;
  EXPECT_EQ(convertMap(source, sink, RunOptions{}), ConversionOutcome::Done);
  EXPECT_EQ(sink.bytes(), test::referenceConvert(input, RunOptions{}));
  ASSERT_GT(sink.writeSizes().size(), 3u);
  for (size_t i = 0; i + 1 < sink.writeSizes().size(); ++i) {
    EXPECT_EQ(sink.writeSizes()[i], TextWriter::kDefaultCapacity) << "write " << i;
  }
}

TEST(ConversionTest, ReportsAReadErrorAfterWritingWhatCameBefore) {
  // The error comes after a whole line, or inside one, whose bytes so far
  // are dropped.
  for (const size_t failAt : {size_t{18}, size_t{20}}) {
    StringSource source("[POI]\nType=0xF000\n[END]\n", SIZE_MAX, failAt);
    StringSink sink;
    EXPECT_EQ(convertMap(source, sink, RunOptions{}, 4), ConversionOutcome::ReadFailed);
    EXPECT_EQ(sink.bytes(), "[POI]\r\nType=0x6800\r\n") << "failing at byte " << failAt;
  }
}

// After the 0x1A that ends the input, no read is made: from a pipe, another
// read could wait for ever.
TEST(ConversionTest, ReadsNothingAfterTheEndOfInputMark) {
  class CountingSource final : public ByteSource {
   public:
    ReadResult read(char* buffer, size_t capacity) override {
      ++reads;
      const std::string_view bytes = reads == 1 ? std::string_view(
                                                      "a\n\x1a"
                                                      "b\n")
                                                : "c\n";
      const size_t n = std::min(capacity, bytes.size());
      bytes.copy(buffer, n);
      return {n, false};
    }
    int reads = 0;
  };
  for (const size_t blockSize : {size_t{3}, kDefaultBlockSize}) {
    CountingSource source;
    StringSink sink;
    EXPECT_EQ(convertMap(source, sink, RunOptions{}, blockSize), ConversionOutcome::Done);
    EXPECT_EQ(source.reads, 1) << "blocks of " << blockSize;
    EXPECT_EQ(sink.bytes(), "a\r\n") << "blocks of " << blockSize;
  }
}

TEST(ConversionTest, ReportsAWriteError) {
  const std::string input(3 << 20, '\n');  // larger than the write buffer
  StringSource source(input);
  StringSink full(1000);
  EXPECT_EQ(convertMap(source, full, RunOptions{}), ConversionOutcome::WriteFailed);
  StringSource small("a\n");
  StringSink none(0);
  EXPECT_EQ(convertMap(small, none, RunOptions{}), ConversionOutcome::WriteFailed);
}

// Lines at and past the piece limit, and lone CRs, where blocks end inside
// them or just after them.
TEST(ConversionTest, CutsLongLinesAlikeWhereverBlocksEnd) {
  std::string input = "[POI]\r\n";
  for (const size_t length : {65534, 65535, 65536, 70000, 140000}) {
    input.append(length, 'a').append("\r\nType=0xF000\r\n");
    input.append(length, 'b').append("\nType\r=0x3d\r\r\n");
  }
  input += "[END]\r\n";
  const RunOptions options{true, 0x0C00};
  const std::string expected = test::referenceConvert(input, options);
  for (const size_t blockSize : {1000, 65535, 65536, 100000, 300000}) {
    EXPECT_EQ(convert(input, options, blockSize), expected) << "blocks of " << blockSize;
  }
}

// Random maps made of the lines the filter cares about, cut and joined in
// every way, compared with the model.
TEST(ConversionTest, AgreesWithTheModelOnGeneratedMaps) {
  const std::string fragments[] = {
      "[POI]",    "[POLYLINE]", "[POLYGON]",   "[END]",
      " [POI]",   "Type=",      "0xF000",      "0x3d",
      "0x94",     "0x0b00",     "61440",       "-5",
      "$F600",    "x80",        "TypeSet=",    "typeset=",
      "tYPESET=", "City=Y",     "[",           "=",
      " ",        "\r",         "\n",          "\r\n",
      "\x1a",     "Label=Type", "Data0=(1,2)", std::string(1, '\0'),
  };
  std::mt19937 random(20261221);
  for (int round = 0; round < 300; ++round) {
    std::string input;
    const int count = static_cast<int>(random() % 200);
    for (int i = 0; i < count; ++i) input += fragments[random() % std::size(fragments)];
    const RunOptions options{random() % 2 == 0, static_cast<int32_t>(random() % 0x10000) - 10};
    const size_t blockSize = 1 + random() % 64;  // seams inside lines and CR LF pairs
    const std::string expected = test::referenceConvert(input, options);
    EXPECT_EQ(convert(input, options, blockSize), expected)
        << "round " << round << ", blocks of " << blockSize;
    // Short reads of a few bytes into buffers full of stale bytes.
    StringSource source(input, 1 + random() % 8);
    source.fillWithStaleBytes();
    StringSink sink;
    EXPECT_EQ(convertMap(source, sink, options, blockSize), ConversionOutcome::Done);
    EXPECT_EQ(sink.bytes(), expected) << "round " << round << ", stale short reads";
  }
}

// Short reads into a buffer full of stale line ends and triggers, at the
// edges that matter: a CR as the last byte stored, a line cut by the end
// of a read, and reads of one byte up to whole blocks. Nothing past the
// bytes a read stored may count.
TEST(ConversionTest, SeesNothingPastWhatAReadStored) {
  const std::string inputs[] = {
      "x\n\n\nab\r",
      "[POI]\r\nType=0xF000\r",
      "[POI]\nType=0xF000\r\n[END]\r\nab",
      "TypeSet=1\r\n\r\n[POLYLINE]\r\nType=0x3d\r\n[END]\r\r\n",
      "a\rb\r\n\r",
  };
  const RunOptions options{true, 0x0C00};
  for (const std::string& input : inputs) {
    const std::string expected = test::referenceConvert(input, options);
    for (const size_t blockSize : {1, 2, 3, 4, 5, 7, 16, 64}) {
      for (const size_t chunk : {size_t{1}, size_t{3}, size_t{4}, SIZE_MAX}) {
        StringSource source(input, chunk);
        source.fillWithStaleBytes();
        StringSink sink;
        EXPECT_EQ(convertMap(source, sink, options, blockSize), ConversionOutcome::Done);
        EXPECT_EQ(sink.bytes(), expected) << testing::PrintToString(input) << ", blocks of "
                                          << blockSize << ", reads of " << chunk;
      }
    }
  }
}

// A short line that the filter is given, ending a read that fills the
// reader's buffer: what lies past its end is past the buffer too, so that a
// memory checker sees any look beyond the line.
TEST(ConversionTest, ReadsNothingPastAFullBuffer) {
  for (const size_t blockSize : {size_t{65536}, kDefaultBlockSize}) {
    const std::string_view last = "[END]\r\n";
    const size_t linesEnd = blockSize - last.size();
    std::string input = "[POI]\r\n";
    while (linesEnd - input.size() > 1002) input += std::string(1000, 'x') + "\r\n";
    input += std::string(linesEnd - input.size() - 2, 'x') + "\r\n";
    input += last;
    ASSERT_EQ(input.size(), blockSize);
    StringSource source(input);
    StringSink sink;
    EXPECT_EQ(convertMap(source, sink, RunOptions{}, blockSize), ConversionOutcome::Done);
    EXPECT_EQ(sink.bytes(), input) << "blocks of " << blockSize;
  }
}

TEST(ConversionTest, AgreesWithTheModelOnRealMaps) {
  const std::filesystem::path folder = test::realMapsFolder();
  if (folder.empty()) GTEST_SKIP() << "no real maps in this workplace";
  int maps = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".mp") continue;
    const std::string input = test::readFile(entry.path().string());
    for (const RunOptions& options : {RunOptions{}, RunOptions{true, 0x0C00}}) {
      const std::string expected = test::referenceConvert(input, options);
      EXPECT_EQ(convert(input, options), expected) << entry.path();
      EXPECT_EQ(convert(input, options, 4093), expected) << entry.path() << ", small blocks";
    }
    ++maps;
  }
  EXPECT_GT(maps, 0);
}

}  // namespace
}  // namespace tarvik
