// tarvik_memory_bench MAP [ROUNDS]: the conversion of MAP in memory, from a
// string to a sink that discards it, with no system call in the loop:
// prints the median over ROUNDS (default 15) of the milliseconds per 10^8
// bytes of input. TARVIK_VECTOR_SET forces a set as for the tool. It calls
// only convertMap() with its first four arguments, so the same file builds
// against an older tree's library for a comparison in memory.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "convert/conversion.h"

namespace {

class MemorySource final : public tarvik::ByteSource {
 public:
  explicit MemorySource(const std::string& bytes) : bytes_(bytes) {}
  tarvik::ReadResult read(char* buffer, size_t capacity) override {
    const size_t n = std::min(capacity, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return {n, false};
  }

 private:
  const std::string& bytes_;
  size_t position_ = 0;
};

class DiscardSink final : public tarvik::ByteSink {
 public:
  bool write(const char* data, size_t size) override {
    // Reads a byte of each write, so that no write can be left out.
    checksum_ += size + static_cast<unsigned char>(data[0]);
    return true;
  }
  size_t checksum() const { return checksum_; }

 private:
  size_t checksum_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    static_cast<void>(std::fputs("usage: tarvik_memory_bench MAP [ROUNDS]\n", stderr));
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  std::stringstream contents;
  contents << file.rdbuf();
  const std::string map = contents.str();
  if (!file || map.empty()) {
    static_cast<void>(std::fprintf(stderr, "tarvik_memory_bench: cannot read %s\n", argv[1]));
    return 1;
  }
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;  // NOLINT(cert-err34-c)
  std::vector<double> perHundredMb;
  size_t checksum = 0;
  for (int round = 0; round < rounds; ++round) {
    MemorySource source(map);
    DiscardSink sink;
    const auto start = std::chrono::steady_clock::now();
    tarvik::convertMap(source, sink, tarvik::RunOptions{}, tarvik::kDefaultBlockSize);
    const auto end = std::chrono::steady_clock::now();
    checksum += sink.checksum();
    perHundredMb.push_back(std::chrono::duration<double, std::milli>(end - start).count() * 1e8 /
                           static_cast<double>(map.size()));
  }
  std::sort(perHundredMb.begin(), perHundredMb.end());
  std::printf("%.2f ms per 10^8 bytes (median of %d; checksum %zu)\n",
              perHundredMb[perHundredMb.size() / 2], rounds, checksum % 1000);
  return 0;
}
