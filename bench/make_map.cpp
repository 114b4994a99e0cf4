// make_map SIZE_MB OUTPUT: writes a generated benchmark map of at least
// SIZE_MB megabytes (10^6 bytes), object by object, in constant memory.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/map_generator.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    (void)std::fputs("usage: make_map SIZE_MB OUTPUT\n", stderr);
    return 2;
  }
  const unsigned long long target = std::strtoull(argv[1], nullptr, 10) * 1000000ull;
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  tarvik::bench::MapGenerator generator;
  std::string chunk;
  generator.appendHeader(chunk);
  unsigned long long written = 0;
  while (written < target) {
    generator.appendObject(chunk);
    if (chunk.size() >= (1u << 20) || written + chunk.size() >= target) {
      if (std::fwrite(chunk.data(), 1, chunk.size(), out) != chunk.size()) {
        std::perror(argv[2]);
        return 1;
      }
      written += chunk.size();
      chunk.clear();
    }
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
