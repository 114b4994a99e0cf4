#include "convert/block_reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

#include "tests/test_support.h"

namespace tarvik {
namespace {

using test::StringSource;

// A source that never ends.
class EndlessSource final : public ByteSource {
 public:
  ReadResult read(char* buffer, size_t capacity) override {
    std::memset(buffer, 'e', capacity);
    return {capacity, false};
  }
};

// Counts the reads of another source.
class CountingSource final : public ByteSource {
 public:
  explicit CountingSource(ByteSource& source) : source_(source) {}
  ReadResult read(char* buffer, size_t capacity) override {
    ++reads_;
    return source_.read(buffer, capacity);
  }
  int reads() const { return reads_; }

 private:
  ByteSource& source_;
  std::atomic<int> reads_{0};
};

std::string numberedText(size_t size) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i * 7 % 26);
  return text;
}

// Reads all blocks, checking each, and scribbles over each block before
// asking for the next: a read into the block the caller holds, or a block
// handed out before its read is done, shows as wrong bytes.
std::string readAll(BlockReader& reader, size_t blockSize, bool* failed, int* blocks) {
  std::string got;
  *blocks = 0;
  for (;;) {
    const BlockReader::Block block = reader.next();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block.data) % 4096, 0U);
    EXPECT_LE(block.bytes, blockSize);
    *failed = block.failed;
    ++*blocks;
    if (block.failed || block.bytes == 0) {
      // The end is reported again, not read past.
      const BlockReader::Block again = reader.next();
      EXPECT_EQ(again.bytes, block.bytes);
      EXPECT_EQ(again.failed, block.failed);
      return got;
    }
    got.append(block.data, block.bytes);
    std::memset(block.data, 'x', block.bytes);
  }
}

struct Case {
  size_t textSize;
  size_t chunk;  // the largest read the source gives
  size_t blockSize;
  size_t failAt;
};

TEST(BlockReaderTest, DeliversTheInputInOrderInEitherMode) {
  const Case cases[] = {
      {0, SIZE_MAX, 16, std::string::npos},
      {1, SIZE_MAX, 1, std::string::npos},
      {10000, SIZE_MAX, 1, std::string::npos},
      {10000, 3, 64, std::string::npos},
      {100000, SIZE_MAX, 4096, std::string::npos},
      {100000, 777, 4096, std::string::npos},
      {100000, SIZE_MAX, 1 << 20, std::string::npos},
      // A failing read after some good ones, at a block's seam and inside one.
      {10000, SIZE_MAX, 100, 5000},
      {10000, 33, 100, 5001},
      {10000, SIZE_MAX, 100, 0},
  };
  for (const ReadMode mode : {ReadMode::Ahead, ReadMode::Sequential}) {
    for (const Case& c : cases) {
      const std::string text = numberedText(c.textSize);
      StringSource strings(text, c.chunk, c.failAt);
      CountingSource source(strings);
      BlockReader reader(source, c.blockSize, mode);
      EXPECT_EQ(reader.readsAhead(), mode == ReadMode::Ahead);
      bool failed = false;
      int blocks = 0;
      const std::string got = readAll(reader, c.blockSize, &failed, &blocks);
      EXPECT_EQ(source.reads(), blocks) << "no read after the end or a failure";
      const bool fails = c.failAt != std::string::npos;
      EXPECT_EQ(got, text.substr(0, fails ? c.failAt : text.size()))
          << c.textSize << " bytes, reads of " << c.chunk << ", blocks of " << c.blockSize;
      EXPECT_EQ(failed, fails);
    }
  }
}

// Reading ahead holds at most one block besides the caller's, and ends when
// the reader goes, even with a source that has no end.
TEST(BlockReaderTest, ReadsOneBlockAheadAndStopsWhenDestroyed) {
  EndlessSource endless;
  CountingSource source(endless);
  {
    BlockReader reader(source, 64, ReadMode::Ahead);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(reader.next().bytes, 64U);
    EXPECT_LE(source.reads(), 4);
  }
  const int reads = source.reads();
  EXPECT_LE(reads, 4);
  {
    // Destroyed before any block was asked for.
    const BlockReader reader(source, 64, ReadMode::Ahead);
  }
  EXPECT_LE(source.reads() - reads, 2);
  CountingSource inTurn(endless);
  {
    BlockReader reader(inTurn, 64, ReadMode::Sequential);
    reader.next();
    reader.next();
  }
  EXPECT_EQ(inTurn.reads(), 2);
}

}  // namespace
}  // namespace tarvik
