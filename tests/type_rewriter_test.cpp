#include "mapfilter/type_rewriter.h"

#include <gtest/gtest.h>

#include <span>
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

// Each case as a piece, and again as its line and whether an LF ended it,
// which gives the same text, or the line itself where the piece is left as
// it came.
void expectRewrites(std::span<const RewriteCase> cases) {
  for (const RewriteCase& c : cases) {
    std::string scratch = "left over";
    EXPECT_EQ(rewriteTypeLine(c.piece, c.kind, c.options, scratch), c.text)
        << "piece: " << c.piece << " kind: " << static_cast<int>(c.kind);
    const bool ended = c.piece.ends_with('\n');
    const std::string_view line = c.piece.substr(0, c.piece.size() - (ended ? 1 : 0));
    const std::string_view text = rewriteTypeLine(line, ended, c.kind, c.options, scratch);
    if (c.text == c.piece) {
      EXPECT_TRUE(text.data() == line.data() && text.size() == line.size())
          << "line: " << line << " kind: " << static_cast<int>(c.kind);
    } else {
      EXPECT_EQ(text, c.text) << "line: " << line << " kind: " << static_cast<int>(c.kind);
    }
  }
}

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
      // Lines: from 0x3D up, minus 0x10, two digits; never cities.
      {K::Polyline, kNoCities, "Type=0x3d\n", "Type=0x2D\n"},
      {K::Polyline, kNoCities, "Type=0x3c\n", "Type=0x3c\n"},
      {K::Polyline, kNoCities, "Type=0x16\n", "Type=0x16\n"},
      {K::Polyline, kNoCities, "Type=0x4A\n", "Type=0x3A\n"},
      // A blank after '=' shifts the window; leading blanks are skipped.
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
  expectRewrites(cases);
}

// The window is the line's 6th to 11th bytes. When the byte after it carries
// the window's number on, the code is longer than the window and the piece
// is copied as it came; any other byte there leaves the window read as
// usual.
TEST(RewriteTypeLineTest, CopiesACodeThatRunsPastTheWindow) {
  using K = SectionKind;
  const RewriteCase cases[] = {
      // A hexadecimal window and a hexadecimal digit after it.
      {K::Polyline, kNoCities, "Type=0x10e00\n", "Type=0x10e00\n"},
      {K::Polyline, kNoCities, "Type=0x10000\n", "Type=0x10000\n"},
      {K::Poi, kCitiesTo6800, "Type=0x11401\n", "Type=0x11401\n"},
      {K::Poi, kCitiesTo0C00, "Type= 0xF000\n", "Type= 0xF000\n"},
      {K::Poi, RunOptions{true, 0xF00}, "Type= 0xF000\n", "Type= 0xF000\n"},
      {K::Poi, kCitiesTo0C00, "Type=  x0F0A\n", "Type=  x0F0A\n"},
      {K::Polygon, kNoCities, "Type=$00094f\n", "Type=$00094f\n"},
      {K::Poi, kNoCities, "Type=0xF0000", "Type=0xF0000"},
      // A decimal window, signed or not, and a decimal digit after it.
      {K::Poi, kNoCities, "Type=1000000\n", "Type=1000000\n"},
      {K::Poi, kCitiesTo0C00, "Type=-123456\n", "Type=-123456\n"},
      {K::Polygon, kNoCities, "Type=+001480\n", "Type=+001480\n"},
      {K::Polygon, kNoCities, "Type=   1500\n", "Type=   1500\n"},
      // A lone 0 after blanks, and the x of a hexadecimal prefix or a digit.
      {K::Poi, kCitiesTo0C00, "Type=     0x5\n", "Type=     0x5\n"},
      {K::Poi, kCitiesTo0C00, "Type=     0XF000\n", "Type=     0XF000\n"},
      {K::Poi, kCitiesTo0C00, "Type=     05\n", "Type=     05\n"},
      // Near misses: the window ends the number, and is read as usual.
      {K::Poi, kCitiesTo6800, "Type=0x2f00 ; bar\n", "Type=0x2f00 ; bar\nCity=Y\n"},
      {K::Poi, kNoCities, "Type=0xF000g\n", "Type=0x6800\n"},
      {K::Poi, kNoCities, "Type=0xF000x\n", "Type=0x6800\n"},
      {K::Poi, kNoCities, std::string_view("Type=0xF000\0", 12), "Type=0x6800\n"},
      {K::Poi, kNoCities, "Type=100000\n", "Type=0xFEA0\n"},
      {K::Poi, kNoCities, "Type=100000", "Type=0xFEA0\n"},
      {K::Poi, kNoCities, "Type=100000a\n", "Type=0xFEA0\n"},
      {K::Poi, kNoCities, "Type=100000x\n", "Type=0xFEA0\n"},
      {K::Poi, kCitiesTo0C00, "Type=    00x5\n", "Type=    00x5\nCity=Y\n"},
      {K::Poi, kCitiesTo0C00, "Type=    -0x5\n", "Type=    -0x5\nCity=Y\n"},
      {K::Polyline, kNoCities, "Type=0x3D\n", "Type=0x2D\n"},
  };
  expectRewrites(cases);
}

}  // namespace
}  // namespace tarvik
