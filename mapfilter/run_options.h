// The options of one conversion run: fixed by run control before the first
// line is filtered, read by the type rewriter.
#ifndef TARVIK_MAPFILTER_RUN_OPTIONS_H_
#define TARVIK_MAPFILTER_RUN_OPTIONS_H_

#include <cstdint>

namespace tarvik {

struct RunOptions {
  // When on, a point whose (remapped) type code is at most `maxType` gets a
  // "City=Y" line after its Type line.
  bool cityMarking = false;
  // Compared as a signed number; meaningful only when `cityMarking` is on.
  int32_t maxType = 0;
};

}  // namespace tarvik

#endif  // TARVIK_MAPFILTER_RUN_OPTIONS_H_
