// The converter's core without I/O: pieces in memory in, translated text out
// to a sink that discards it. Reports bytes of input per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "bench/map_generator.h"
#include "convert/conversion.h"
#include "convert/piece.h"
#include "mapfilter/line_filter.h"

namespace tarvik {
namespace {

const std::string& benchMap() {
  static const std::string map = bench::generateMap(64u << 20);
  return map;
}

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(const std::string& bytes) : bytes_(bytes) {}
  ReadResult read(char* buffer, size_t capacity) override {
    const size_t n = std::min(capacity, bytes_.size() - position_);
    bytes_.copy(buffer, n, position_);
    position_ += n;
    return {n, false};
  }

 private:
  const std::string& bytes_;
  size_t position_ = 0;
};

class DiscardSink final : public ByteSink {
 public:
  bool write(const char* data, size_t size) override {
    benchmark::DoNotOptimize(data);
    bytes += size;
    return true;
  }
  size_t bytes = 0;
};

// Reading, filtering and writing, as a run does, minus the system calls.
void BM_ConvertMap(benchmark::State& state) {
  const std::string& map = benchMap();
  const RunOptions options{state.range(0) != 0, 0x0C00};
  for (auto _ : state) {
    MemorySource source(map);
    DiscardSink sink;
    convertMap(source, sink, options, kDefaultBlockSize);
    benchmark::DoNotOptimize(sink.bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * map.size()));
}
BENCHMARK(BM_ConvertMap)->ArgNames({"cities"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The line filter alone, on pieces already cut.
void BM_FilterLine(benchmark::State& state) {
  const std::string& map = benchMap();
  // The generated map has LF line ends and no CR, so its pieces are its
  // lines cut at kMaxPieceLength bytes; they are cut before the timing.
  std::vector<std::string_view> pieces;
  for (size_t at = 0; at < map.size();) {
    const size_t end = map.find('\n', at);
    const size_t length =
        std::min((end == std::string::npos ? map.size() : end + 1) - at, kMaxPieceLength);
    pieces.push_back(std::string_view(map).substr(at, length));
    at += length;
  }
  for (auto _ : state) {
    std::string scratch;
    LineFilter filter(RunOptions{true, 0x0C00}, scratch);
    size_t total = 0;
    for (const std::string_view piece : pieces) total += filter.filterLine(piece).size();
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * map.size()));
}
BENCHMARK(BM_FilterLine)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvik

BENCHMARK_MAIN();
