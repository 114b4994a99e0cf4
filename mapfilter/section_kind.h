// The kinds of map object the line filter tracks.
#ifndef TARVIK_MAPFILTER_SECTION_KIND_H_
#define TARVIK_MAPFILTER_SECTION_KIND_H_

namespace tarvik {

// The object section a line belongs to: opened by "[POI]", "[POLYLINE]" or
// "[POLYGON]" and closed by "[END]".
enum class SectionKind { Poi, Polyline, Polygon };

}  // namespace tarvik

#endif  // TARVIK_MAPFILTER_SECTION_KIND_H_
