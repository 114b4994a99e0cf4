// make_map [--long-lines] [--crlf] SIZE_MB OUTPUT: writes a generated
// benchmark map of at least SIZE_MB megabytes (10^6 bytes), object by
// object, in constant memory. By default the map is shaped like real maps,
// with LF line ends (as most real content has); --crlf gives CR LF line
// ends; --long-lines gives the long-coordinate-list map (always CR LF).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench/map_generator.h"

namespace {

int usage() {
  (void)std::fputs("usage: make_map [--long-lines] [--crlf] SIZE_MB OUTPUT\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  tarvik::bench::MapOptions options;
  int at = 1;
  for (; at < argc && std::strncmp(argv[at], "--", 2) == 0; ++at) {
    if (std::strcmp(argv[at], "--long-lines") == 0) {
      options.shape = tarvik::bench::MapShape::LongLines;
    } else if (std::strcmp(argv[at], "--crlf") == 0) {
      options.crlf = true;
    } else {
      return usage();
    }
  }
  if (argc - at != 2) return usage();
  char* end = nullptr;
  const unsigned long long megabytes = std::strtoull(argv[at], &end, 10);
  if (end == argv[at] || *end != '\0') return usage();
  const unsigned long long target = megabytes * 1000000ull;
  const char* const name = argv[at + 1];
  std::FILE* out = std::fopen(name, "wb");
  if (out == nullptr) {
    std::perror(name);
    return 1;
  }
  const std::unique_ptr<tarvik::bench::MapWriter> writer = tarvik::bench::makeMapWriter(options);
  std::string chunk;
  writer->appendHeader(chunk);
  unsigned long long written = 0;
  while (written < target) {
    writer->appendObject(chunk);
    if (chunk.size() >= (1u << 20) || written + chunk.size() >= target) {
      if (std::fwrite(chunk.data(), 1, chunk.size(), out) != chunk.size()) {
        std::perror(name);
        (void)std::fclose(out);
        return 1;
      }
      written += chunk.size();
      chunk.clear();
    }
  }
  if (std::fclose(out) != 0) {
    std::perror(name);
    return 1;
  }
  return 0;
}
