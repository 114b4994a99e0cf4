// Makes maps of any size for the benchmarks, in one of two shapes, without
// any real map's content:
// - MapShape::RealShaped (the default) reproduces the measured shape of the
//   real maps that the benchmark's real-content rows use: how long each kind
//   of line is, how many lines of each kind there are, how objects, labels
//   and type codes are made, and a small share of codes that the converter
//   moves. The figures, real and generated, are below; bench/measure_maps.py
//   measures them again.
// - MapShape::LongLines is the benchmarks' first map, with long coordinate
//   lists (bench/long_line_map.h), kept byte for byte.
// The same shape, line end and size always give the same bytes.
//
// The real-shaped map, measured by bench/measure_maps.py, against the real
// maps (the 9 maps of ../shared/maps, 3,229,552 bytes and 37,819 lines,
// joined as bench/run.sh joins them, so each counts by its bytes) and a
// generated 100 MB map (100,000,913 bytes, 1,173,089 lines). Shares are of
// lines, then of bytes; lengths are in bytes, without the line end.
//
//                                          real maps            generated, 100 MB
//   line ends                              78.5% LF, 21.5% CRLF LF (--crlf: CR LF)
//   object headers ([POI] ...)             12.73%  1.49%        12.79%  1.46%
//   Type lines                             12.73%  1.54%        12.79%  1.51%
//   Label lines                             4.28%  0.97%         4.34%  1.00%
//   Data lines                             12.74% 89.17%        12.79% 89.24%
//   other keys in objects                  29.63%  4.93%        29.54%  5.05%
//   [END] lines                            12.73%  0.94%        12.79%  0.90%
//   blank lines                            12.99%  0.19%        12.96%  0.15%
//   comment lines                           0.34%  0.09%         0.31%  0.09%
//   header sections ([IMG ID] to its end)   0.56%  0.08%         0.55%  0.08%
//   other sections                          0.87%  0.49%         0.79%  0.42%
//   outside objects and sections           13.73%  0.39%        13.64%  0.35%
//   line length, mean p50 p90 p99 max:
//     every line                           84 10 49 1501 214250 84 10 41 1525 276580
//     Data lines                           597 137 1145 4705    594 125 1145 4709
//     Type lines                           9.0 9 11 11 11       9.0 9 11 11 11
//     Label lines                          18 16 29 49 61       19 16 29 49 61
//     other keys                           13 10 34 34 42       14 11 34 34 34
//   bytes in lines of up to 64, 65-1024,   12.3 25.0 41.4       12.3 24.6 41.8
//     1025-16384, 16385-65535, over 65535  5.7 15.7%            5.8 15.4%
//   by kind, POI POLYLINE POLYGON:
//     share of objects                     22.4 63.7 13.8%      22.6 63.6 13.8%
//     lines per object, mean               5.3 7.4 5.7          5.3 7.3 5.7
//     lines per object, p99                7 16 7               7 16 7
//     objects with a Label                 99.6 8.8 41.4%       99.6 8.9 41.4%
//     bytes per coordinate pair            19.2 19.8 19.3       18.8 19.8 19.7
//     Type codes the converter moves       0 0.16% 0            1.0 1.0 1.0%
//   pairs per Data line, mean p50 p90 p99 max:
//     POLYLINE                             28.9 10 52 233 12025 28.4 10 52 233 12025
//     POLYGON                              82.8 24 177 400 12025 83.4 24 177 399 12025
//   label length, mean p50 p90 max         12.3 10 23 55        12.6 10 23 55
//   labels with bytes above 0x7F           3.0% (1.5% of bytes) 2.9% (1.4% of bytes)
//   labels with a capital T                33.5%                33.4%
//   lines in objects with T or [, besides
//     Type and [END] (the filter wakes)    3.15%                3.10%
//   points up to 0x0C00 (city-sized)       8.8%                 8.8%
//   header sections                        9 (one a map)        266 (one in 376 KB)
//
// Two figures differ on purpose. Real content has almost no code in the
// ranges that the converter moves (POI >= 0xF000, POLYLINE >= 0x3D, POLYGON
// >= 0x80: 5 of 4,813 objects), so the generated map puts 1% of each kind's
// Type lines in them, spread over each range: about 340 points, 950 lines
// and 200 areas in 100 MB, enough for the rewriting to be timed, while the
// rewritten lines (0.13% of all) leave the speed that of real content. And
// each part's header holds a type-set declaration for the converter to
// rewrite, which the real maps lack. City-sized points, which runs with -c
// mark, keep their real share, 8.8%.
// Left as they are: codes are spread evenly within their ranges (the real
// maps use a few codes most: 0x1f is a quarter of their lines), and every
// object has one Data line (0.04% of real ones have more).
#ifndef TARVIK_BENCH_MAP_GENERATOR_H_
#define TARVIK_BENCH_MAP_GENERATOR_H_

#include <cstdint>
#include <memory>
#include <string>

namespace tarvik::bench {

enum class MapShape { RealShaped, LongLines };

struct MapOptions {
  MapShape shape = MapShape::RealShaped;
  // CR LF line ends instead of LF. LongLines maps always have CR LF.
  bool crlf = false;
};

// Hands out a map piece by piece, so that a map of any size can be written
// in constant memory.
class MapWriter {
 public:
  MapWriter() = default;
  MapWriter(const MapWriter&) = delete;
  MapWriter& operator=(const MapWriter&) = delete;
  virtual ~MapWriter() = default;

  // Appends the text that comes before the first object to `out`; call once,
  // first.
  virtual void appendHeader(std::string& out) = 0;
  // Appends the next object to `out`, with whatever the map holds between it
  // and the one before. What it appends ends outside any object, so a map
  // may end after any call, and copies of such a map joined end to end are
  // read as one map.
  virtual void appendObject(std::string& out) = 0;
};

// A writer of the map that `options` describe; never null.
std::unique_ptr<MapWriter> makeMapWriter(const MapOptions& options);

// A whole map of at least `bytes` bytes: the header, then objects until the
// size is reached (so it ends after a complete object, outside any object).
std::string generateMap(uint64_t bytes, const MapOptions& options = {});

}  // namespace tarvik::bench

#endif  // TARVIK_BENCH_MAP_GENERATOR_H_
