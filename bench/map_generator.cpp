/*
 * Chooses the writer for a shape and drives it to build a whole map in memory.
 */
#include "bench/map_generator.h"

#include "bench/long_line_map.h"
#include "bench/real_shaped_map.h"

namespace tarvik::bench {

std::unique_ptr<MapWriter> makeMapWriter(const MapOptions& options) {
  if (options.shape == MapShape::LongLines) return std::make_unique<LongLineMap>();
  return std::make_unique<RealShapedMap>(options.crlf);
}

std::string generateMap(uint64_t bytes, const MapOptions& options) {
  const std::unique_ptr<MapWriter> writer = makeMapWriter(options);
  std::string map;
  // The last object can run past `bytes`; the extra 1 MiB leaves room for it without regrowing the
  // string.
  map.reserve(bytes + (1u << 20));
  writer->appendHeader(map);
  while (map.size() < bytes) writer->appendObject(map);
  return map;
}

}  // namespace tarvik::bench
