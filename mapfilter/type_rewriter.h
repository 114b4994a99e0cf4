// The type rewriter: moves an object's type code from the Belmora set to the
// Quenlyn set and, on request, marks small point codes as cities.
//
// The code is read from a fixed window of the line (its 6th to 11th bytes,
// normally the six characters after "Type="). A code at or above its kind's
// threshold is lowered by a fixed amount and the line is rewritten as its
// first five bytes, "0x" and the new code in upper-case hexadecimal:
//
//   point    0xF000 and up   minus 0x8800   (4 digits at least)
//   line     0x3D and up     minus 0x10     (2 digits at least)
//   area     0x94 and up     minus 0x73     (2 digits at least)
//   area     0x80 to 0x93    minus 0x2C     (2 digits at least)
//
// A code below its threshold keeps the line's own spelling. A number that
// runs on past the window (the byte after it is a further digit, or the "x"
// of a "0x" prefix after a lone "0") is not read cut short: the line is left
// as it came.
#ifndef TARVIK_MAPFILTER_TYPE_REWRITER_H_
#define TARVIK_MAPFILTER_TYPE_REWRITER_H_

#include <string>
#include <string_view>

#include "mapfilter/run_options.h"
#include "mapfilter/section_kind.h"

namespace tarvik {

// Returns the text to write in place of `piece`, a line piece (at most one
// line feed, at its end) of an object of `kind` that contains "Type". The text is the line ending
// in a line feed (one is added when the piece has none), followed for a marked point by the line
// "City=Y\n". When the window does not hold an integer (a label that mentions "Type", a value
// followed by a comment, a short line) or holds only the start of a longer number
// ("Type=0x10e00", "Type=1000000", "Type=     0x5"), the piece is returned exactly as it came,
// without a city mark, so that no byte of the map is lost and no code is taken for another.
//
// The result views either `piece` or `scratch`, whose earlier content it
// replaces; it stays valid while both do and `scratch` is not changed.
std::string_view rewriteTypeLine(std::string_view piece, SectionKind kind,
                                 const RunOptions& options, std::string& scratch);

// The same for a piece given as `line`, its bytes before the line feed, and
// whether a line feed ended it (`ended`), for a caller that holds the line
// without one: returns `line` itself, the same view, where the piece is left
// as it came.
std::string_view rewriteTypeLine(std::string_view line, bool ended, SectionKind kind,
                                 const RunOptions& options, std::string& scratch);

}  // namespace tarvik

#endif  // TARVIK_MAPFILTER_TYPE_REWRITER_H_
