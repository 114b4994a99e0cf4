// The options of one conversion run and the kinds of map object the filter
// tracks. Both are plain values, fixed before the first line is filtered.
#ifndef TARVIK_MAPFILTER_RUN_OPTIONS_H_
#define TARVIK_MAPFILTER_RUN_OPTIONS_H_

#include <cstdint>

namespace tarvik {

// The object section a line belongs to: opened by "[POI]", "[POLYLINE]" or
// "[POLYGON]" and closed by "[END]".
enum class SectionKind { Poi, Polyline, Polygon };

struct RunOptions {
  // When on, a point whose (remapped) type code is at most `maxType` gets a
  // "City=Y" line after its Type line.
  bool cityMarking = false;
  // Compared as a signed number; meaningful only when `cityMarking` is on.
  int32_t maxType = 0;
};

}  // namespace tarvik

#endif  // TARVIK_MAPFILTER_RUN_OPTIONS_H_
