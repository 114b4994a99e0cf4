// Makes realistic maps of a given size for benchmarks: a header with a
// type-set line, then points, lines and areas in the proportions of real
// routable maps (about 3 points and 1 area to every 6 lines), with type codes
// inside and outside every remapped range, a share of city-sized points,
// labels, and Data0 lines of 1 to 200 coordinate pairs. CR LF line ends.
// The same size always gives the same bytes.
#ifndef TARVIK_BENCH_MAP_GENERATOR_H_
#define TARVIK_BENCH_MAP_GENERATOR_H_

#include <cstdint>
#include <string>

namespace tarvik::bench {

class MapGenerator {
 public:
  explicit MapGenerator(uint64_t seed = 0x7a4b1c) : state_(seed) {}

  // Appends the header to `out`.
  void appendHeader(std::string& out);
  // Appends one object of a randomly chosen kind to `out`.
  void appendObject(std::string& out);

 private:
  uint32_t next();
  uint32_t below(uint32_t bound) { return next() % bound; }
  void appendCoordinates(std::string& out, uint32_t pairs);

  uint64_t state_;
};

// A whole map of at least `bytes` bytes (it ends after a complete object).
std::string generateMap(uint64_t bytes);

}  // namespace tarvik::bench

#endif  // TARVIK_BENCH_MAP_GENERATOR_H_
