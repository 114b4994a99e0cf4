// The real-shaped benchmark map (MapShape::RealShaped in
// bench/map_generator.h, where its figures are): a run of parts, each a
// whole made-up map of about the real maps' mean size, as the benchmark
// joins the real maps; each part a comment, a header section, some other
// sections, then objects, each object followed by a blank line. Every kind
// of line has the length, and every kind of object the lines, that the real
// maps have, with made-up text. Private to the generator: callers use
// makeMapWriter().
#ifndef TARVIK_BENCH_REAL_SHAPED_MAP_H_
#define TARVIK_BENCH_REAL_SHAPED_MAP_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bench/map_generator.h"
#include "bench/random.h"

namespace tarvik::bench {

class RealShapedMap final : public MapWriter {
 public:
  explicit RealShapedMap(bool crlf) : lineEnd_(crlf ? "\r\n" : "\n") {}

  void appendHeader(std::string& out) override { startPart(out); }
  void appendObject(std::string& out) override;

 private:
  // Bytes of one part (with LF line ends): the mean size of the real maps.
  static constexpr uint64_t kPartBytes = 360000;

  // The steps of a part (real_shaped_parts.cpp).
  void startPart(std::string& out);
  void appendHeaderSection(std::string& out);
  void appendPlaces(std::string& out);
  void appendDictionary(std::string& out);
  void appendZipCodes(std::string& out);
  void appendFileList(std::string& out);
  void appendRestrictions(std::string& out);
  // The steps of an object (real_shaped_map.cpp).
  // How a line or an area opens: its header, then a Type line (a moved code
  // from `movedFirst` in kMovedShare, else one of 1 to 0xF in `lowShare`,
  // else one of `highCount` from 0x10), then a label in `labelShare`.
  struct ObjectOpening {
    const char* header;
    uint32_t movedFirst;
    uint32_t movedCount;
    uint32_t lowShare;  // millionths
    uint32_t highCount;
    uint32_t labelShare;  // millionths
  };
  void openObject(std::string& out, const ObjectOpening& opening);
  void appendPoint(std::string& out);
  void appendPolyline(std::string& out);
  void appendPolygon(std::string& out);
  void appendLabel(std::string& out);
  void appendData(std::string& out, uint32_t pairs);
  void appendCoordinate(std::string& out, int64_t value) const;
  void appendStrayLines(std::string& out);
  void appendComment(std::string& out);
  void appendWords(std::string& out, uint32_t length);

  // Appends one line, formatted as printf does, and the line end.
  void line(std::string& out, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void end(std::string& out) {
    out += lineEnd_;
    ++lines_;
  }
  // The bytes appended since `start` when `lines` lines had been ended, as
  // with LF line ends, so that the same parts come with either line end.
  uint64_t lfBytesSince(const std::string& out, size_t start, uint64_t lines) const {
    return out.size() - start - (lines_ - lines) * (lineEnd_.size() - 1);
  }

  Random random_{0x51c0de};
  // Coordinate pairs are drawn at even levels, not at random ones: lines
  // over 16 KB, 3 in 10,000, carry a fifth of the bytes, and chance would
  // make that share differ by several percent from one map size to another.
  EvenLevels linePairLevels_{0};
  EvenLevels areaPairLevels_{500000};
  const std::string_view lineEnd_;
  uint64_t lines_ = 0;      // lines ended so far
  uint64_t partBytes_ = 0;  // bytes of the present part so far, with LF line ends
  uint32_t part_ = 0;
  uint32_t decimals_ = 5;
  int64_t scale_ = 100000;  // 10^decimals_
  int64_t baseLatitude_ = 0;
  int64_t baseLongitude_ = 0;
  uint32_t roadId_ = 0;
  uint32_t nodeId_ = 0;
};

}  // namespace tarvik::bench

#endif  // TARVIK_BENCH_REAL_SHAPED_MAP_H_
