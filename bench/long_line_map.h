// The long-line map, the benchmarks' first generated map: one header with a
// type-set line, then points, lines and areas (3 points and 1 area to every
// 6 lines) with codes inside and outside every range the converter moves (a
// quarter of the points and of the lines and a third of the areas are
// moved, a fifth of the points are city-sized), labels on every point and
// line, and Data0 lines of 1 to 200 coordinate pairs: 1,426 bytes on average
// and 1,185 at the median, where the real maps have 597 and 137 (figures of
// bench/measure_maps.py on a 100 MB map). CR LF line ends. Kept as it was
// made, byte for byte, so that its benchmark figures stay comparable with
// earlier ones.
#ifndef TARVIK_BENCH_LONG_LINE_MAP_H_
#define TARVIK_BENCH_LONG_LINE_MAP_H_

#include <cstdint>
#include <string>

#include "bench/map_generator.h"
#include "bench/random.h"

namespace tarvik::bench {

class LongLineMap final : public MapWriter {
 public:
  LongLineMap() = default;

  void appendHeader(std::string& out) override;
  void appendObject(std::string& out) override;

 private:
  uint32_t below(uint32_t bound) { return random_.below(bound); }
  void appendCoordinates(std::string& out, uint32_t pairs);

  Random random_{0x7a4b1c};
};

}  // namespace tarvik::bench

#endif  // TARVIK_BENCH_LONG_LINE_MAP_H_
