#include "mapfilter/type_rewriter.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik {
namespace {

constexpr RunOptions kNoCities{};
constexpr RunOptions kCitiesTo0C00{true, 0x0C00};
constexpr RunOptions kCitiesTo6800{true, 0x6800};
constexpr RunOptions kCitiesToMinus1{true, -1};

struct RewriteCase {
  SectionKind kind;
  RunOptions options;
  std::string_view piece;
  std::string_view text;
};

TEST(RewriteTypeLineTest, RemapsMarksAndKeepsTheRest) {
  using K = SectionKind;
  const RewriteCase cases[] = {
      // Points: from 0xF000 up, minus 0x8800, four digits.
      {K::Poi, kNoCities, "Type=0xf000\n", "Type=0x6800\n"},
      {K::Poi, kNoCities, "Type=0xF600\n", "Type=0x6E00\n"},
      {K::Poi, kNoCities, "Type=0xFFFF\n", "Type=0x77FF\n"},
      {K::Poi, kNoCities, "Type=0xEFFF\n", "Type=0xEFFF\n"},
      {K::Poi, kNoCities, "Type=61440\n", "Type=0x6800\n"},
      {K::Poi, kNoCities, "Type=0x0c00\n", "Type=0x0c00\n"},
      // The prefix is any five bytes; what follows the window is dropped.
      {K::Poi, kNoCities, "TYPE:0xF000;x\n", "TYPE:0x6800\n"},
      // City marking compares the code after remapping, signed.
      {K::Poi, kCitiesTo0C00, "Type=0x0b00\n", "Type=0x0b00\nCity=Y\n"},
      {K::Poi, kCitiesTo0C00, "Type=0x0c00\n", "Type=0x0c00\nCity=Y\n"},
      {K::Poi, kCitiesTo0C00, "Type=0x0c01\n", "Type=0x0c01\n"},
      {K::Poi, kCitiesTo6800, "Type=0xF000\n", "Type=0x6800\nCity=Y\n"},
      {K::Poi, kCitiesTo6800, "Type=0xF001\n", "Type=0x6801\n"},
      {K::Poi, kCitiesToMinus1, "Type=0x0000\n", "Type=0x0000\n"},
      {K::Poi, kCitiesToMinus1, "Type=-5\n", "Type=-5\nCity=Y\n"},
      // A blank after '=' shifts the window: " 0xF00" reads as 0xF00.
      {K::Poi, kCitiesTo0C00, "Type= 0xF000\n", "Type= 0xF000\n"},
      {K::Poi, RunOptions{true, 0xF00}, "Type= 0xF000\n", "Type= 0xF000\nCity=Y\n"},
      // Lines: from 0x3D up, minus 0x10, two digits; never cities.
      {K::Polyline, kNoCities, "Type=0x3d\n", "Type=0x2D\n"},
      {K::Polyline, kNoCities, "Type=0x3c\n", "Type=0x3c\n"},
      {K::Polyline, kNoCities, "Type=0x16\n", "Type=0x16\n"},
      {K::Polyline, kNoCities, "Type=0x4A\n", "Type=0x3A\n"},
      {K::Polyline, kNoCities, "Type=0x10000\n", "Type=0xFF0\n"},
      {K::Polyline, kNoCities, "Type= 0x3D\n", "Type=0x2D\n"},
      {K::Polyline, kCitiesTo0C00, "Type=0x01\n", "Type=0x01\n"},
      // Areas: two ranges, both without upper bound.
      {K::Polygon, kNoCities, "Type=0x94\n", "Type=0x21\n"},
      {K::Polygon, kNoCities, "Type=0x98\n", "Type=0x25\n"},
      {K::Polygon, kNoCities, "Type=0x99\n", "Type=0x26\n"},
      {K::Polygon, kNoCities, "Type=0x93\n", "Type=0x67\n"},
      {K::Polygon, kNoCities, "Type=0x80\n", "Type=0x54\n"},
      {K::Polygon, kNoCities, "Type=0x7f\n", "Type=0x7f\n"},
      {K::Polygon, kCitiesTo0C00, "Type=0x05\n", "Type=0x05\n"},
      // A last line without its line feed regains it.
      {K::Poi, kNoCities, "Type=0x2f00", "Type=0x2f00\n"},
      {K::Polyline, kNoCities, "Type=0x3d", "Type=0x2D\n"},
      // A window that holds no integer: the piece stays exactly as it came.
      {K::Poi, kNoCities, "Label=Type of road\n", "Label=Type of road\n"},
      {K::Poi, kNoCities, "TypeSet=GARMIN\n", "TypeSet=GARMIN\n"},
      {K::Polyline, kNoCities, "Type=0x2f ; comment\n", "Type=0x2f ; comment\n"},
      {K::Poi, kCitiesTo0C00, "Type\n", "Type\n"},
      {K::Poi, kCitiesTo0C00, "Type=", "Type="},
      {K::Poi, kCitiesTo0C00, "Type=\n", "Type=\n"},
  };
  for (const RewriteCase& c : cases) {
    std::string scratch = "left over";
    EXPECT_EQ(rewriteTypeLine(c.piece, c.kind, c.options, scratch), c.text)
        << "piece: " << c.piece << " kind: " << static_cast<int>(c.kind);
  }
}

}  // namespace
}  // namespace tarvik
