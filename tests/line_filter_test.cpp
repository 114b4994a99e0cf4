#include "mapfilter/line_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik {
namespace {

struct FilterCase {
  const char* name;
  RunOptions options;
  // Each entry is one filterLine call and carries its own line feed, if it has one. The views
  // point into string literals, so they stay valid for the whole test.
  std::vector<std::string_view> pieces;
  std::vector<std::string_view> texts;  // what filterLine returns for each piece
};

TEST(LineFilterTest, TracksSectionsAndRewritesTheHeader) {
  const RunOptions none{};
  const RunOptions cities{true, 0x0C00};
  const FilterCase cases[] = {
      {"type-set declaration in another section, any letter case",
       none,
       {"[IMG ID]\n", "typeset=7\n", "Name=x\n", "[END-IMG ID]\n"},
       {"[IMG ID]\n", "TypeSet=GARMIN\n", "Name=x\n", "[END-IMG ID]\n"}},
      {"declaration as the last line without a line feed gets one",
       none,
       {"TypeSet=Belmora"},
       {"TypeSet=GARMIN\n"}},
      {"a Type line kept as it came, as the last line without a line feed, gets one",
       none,
       {"[POI]\n", "Type=0x2f06"},
       {"[POI]\n", "Type=0x2f06\n"}},
      {"a comment that mentions the key is replaced whole",
       none,
       {"; TYPESET=old\n"},
       {"TypeSet=GARMIN\n"}},
      {"a header line holding the key is replaced and still opens the object",
       none,
       {"[POI] typeset=1\n", "Type=0xF000\n", "[END]\n"},
       {"TypeSet=GARMIN\n", "Type=0x6800\n", "[END]\n"}},
      {"a point object, then outside again",
       none,
       {"[POI]\n", "Type=0xF000\n", "[END]\n", "Type=0xF000\n"},
       {"[POI]\n", "Type=0x6800\n", "[END]\n", "Type=0xF000\n"}},
      {"[END] outside changes nothing",
       none,
       {"[END]\n", "[POLYLINE]\n", "Type=0x3d\n"},
       {"[END]\n", "[POLYLINE]\n", "Type=0x2D\n"}},
      {"a header after blanks opens no object",
       none,
       {" [POI]\n", "Type=0xF000\n"},
       {" [POI]\n", "Type=0xF000\n"}},
      {"[POIX] opens no object",
       none,
       {"[POIX]\n", "Type=0xF000\n"},
       {"[POIX]\n", "Type=0xF000\n"}},
      {"of POI, POLYLINE and POLYGON, the last that the line holds decides, wherever it stands",
       none,
       {"[POLYGON][POI]\n", "Type=0x94\n", "[END]\n", "[POI][POLYLINE]\n", "Type=0x3d\n"},
       {"[POLYGON][POI]\n", "Type=0x21\n", "[END]\n", "[POI][POLYLINE]\n", "Type=0x2D\n"}},
      {"the two examples of the documents: [X] [POI] opens a point, [POLYLINE][POI] a line",
       none,
       {"[X] [POI]\n", "Type=0xF000\n", "[END]\n", "[POLYLINE][POI]\n", "Type=0x3d\n"},
       {"[X] [POI]\n", "Type=0x6800\n", "[END]\n", "[POLYLINE][POI]\n", "Type=0x2D\n"}},
      {"inside, lines without Type or [END] pass; declarations are not rewritten",
       none,
       {"[POLYGON]\n", "Data0=(1,2)\n", "typeset=1\n", "TypeSet=X\n", "[END]\n"},
       {"[POLYGON]\n", "Data0=(1,2)\n", "typeset=1\n", "TypeSet=X\n", "[END]\n"}},
      {"an object without [END] keeps its kind through the next header",
       none,
       {"[POLYLINE]\n", "Type=0x3d\n", "[POLYGON]\n", "Type=0x94\n", "[END]\n", "Type=0x94\n"},
       {"[POLYLINE]\n", "Type=0x2D\n", "[POLYGON]\n", "Type=0x84\n", "[END]\n", "Type=0x94\n"}},
      {"a city mark is the last line, so it never closes the object",
       cities,
       {"[POI]\n", "Type=0x0b00\n", "Label=A\n", "[END]\n", "Type=0x0b00\n"},
       {"[POI]\n", "Type=0x0b00\nCity=Y\n", "Label=A\n", "[END]\n", "Type=0x0b00\n"}},
      {"a Type line that also holds [END] closes the object",
       none,
       {"[POI]\n", "Type=0x2f [END]\n", "Type=0xF000\n"},
       {"[POI]\n", "Type=0x2f [END]\n", "Type=0xF000\n"}},
      {"a city-marked Type line that holds [END] keeps the object open",
       cities,
       {"[POI]\n", "Type=0x0b00 [END]\n", "Type=0xF000\n"},
       {"[POI]\n", "Type=0x0b00 [END]\nCity=Y\n", "Type=0x6800\n"}},
      {"a rewritten line that holds [END] in its first bytes closes the object",
       none,
       {"[POI]\n", "[END]0xF000Type\n", "Type=0xF000\n"},
       {"[POI]\n", "[END]0x6800\n", "Type=0xF000\n"}},
      {"a rewritten Type line drops what follows its code, [END] included",
       none,
       {"[POI]\n", "Type=0xF000[END]\n", "Type=0xF000\n"},
       {"[POI]\n", "Type=0x6800\n", "Type=0x6800\n"}},
      {"an empty piece is no header", none, {"", "[POI]\n", ""}, {"", "[POI]\n", ""}},
      {"NUL bytes are ordinary bytes",
       none,
       {std::string_view("[POI]\0x\n", 8), std::string_view("\0Type=1\n", 8)},
       {std::string_view("[POI]\0x\n", 8), std::string_view("\0Type=1\n", 8)}},
  };
  // Each piece goes to one filter as it is, and to another as its line and
  // whether an LF ended it: the two agree, the second giving back the line
  // itself where the piece is left as it came.
  for (const FilterCase& c : cases) {
    std::string scratch;
    LineFilter filter(c.options, scratch);
    std::string lineScratch;
    LineFilter lineFilter(c.options, lineScratch);
    ASSERT_EQ(c.pieces.size(), c.texts.size()) << c.name;
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      const std::string_view piece = c.pieces[i];
      EXPECT_EQ(filter.filterLine(piece), c.texts[i]) << c.name << ", piece " << i;
      const bool ended = piece.ends_with('\n');
      const std::string_view line = piece.substr(0, piece.size() - (ended ? 1 : 0));
      const std::string_view text = lineFilter.filterLine(line, ended);
      EXPECT_EQ(lineFilter.leftAsItCame(), filter.leftAsItCame()) << c.name << ", line " << i;
      EXPECT_EQ(lineFilter.inObject(), filter.inObject()) << c.name << ", line " << i;
      if (filter.leftAsItCame()) {
        EXPECT_TRUE(text.data() == line.data() && text.size() == line.size())
            << c.name << ", line " << i;
      } else {
        EXPECT_EQ(text, c.texts[i]) << c.name << ", line " << i;
      }
    }
  }
}

// What a caller may skip on the filter's word: in every state, a piece that
// holds none of the state's trigger bytes comes back as the same bytes and
// leaves the state as it was. Among the pieces are lines that the filter
// acts on, so that a trigger missing from a set shows.
TEST(LineFilterTest, PiecesWithoutTriggersPassUnchanged) {
  const std::string_view openers[] = {"", "[POI]\n", "[POLYLINE]\n", "[POLYGON]\n"};
  const std::string_view pieces[] = {"Data0=(1,2)\n", "Label=Typ\n", "TYPE=0xF000\n",
                                     "type=0x3d\n",   "Name=x\n",    "; comment\n",
                                     "END]\n",        "\n",          "typeset",
                                     "abc",           "typeset=1\n", "Type=0xF000\n",
                                     "Type=0x3d\n",   "[END]\n",     "[POLYGON]\n"};
  for (const std::string_view opener : openers) {
    std::string scratch;
    LineFilter filter(RunOptions{true, 0x7FFFFFFF}, scratch);
    if (!opener.empty()) filter.filterLine(opener);
    const LineFilter::Triggers& triggers = filter.triggers();
    for (const std::string_view piece : pieces) {
      if (piece.find_first_of(triggers.bytes) != std::string_view::npos) continue;
      const std::string_view text = filter.filterLine(piece);
      EXPECT_TRUE(text.data() == piece.data() && text.size() == piece.size()) << opener << piece;
      EXPECT_EQ(&filter.triggers(), &triggers) << opener << piece;
    }
  }
}

// Outside objects, a line with "typeset=" in any letter case, anywhere in
// it, becomes the declaration; only ASCII letters have a case.
TEST(LineFilterTest, FindsTheTypeSetKeyInAnyLetterCase) {
  const std::pair<std::string_view, bool> cases[] = {
      {"TypeSet=Belmora\n", true},
      {"typeset=7", true},
      {"; TYPESET=x", true},
      {"tYpEsEt=", true},
      {"typeset =1", false},
      {"typeset", false},
      {"type set=", false},
      {"=typeset=", true},
      {"ty=peset=", false},
      {"typesex=1\n", false},
      {"ypeset=1\n", false},
      {"xtypeset=1\n", true},
      {"", false},
      {"=======", false},
      {"TypeSet:GARMIN", false},
      // Bytes of other code pages are not letters: 0xD4 is not 'T' in any case.
      {"\xD4ypeset=", false},
  };
  for (const auto& [text, found] : cases) {
    std::string scratch;
    LineFilter filter(RunOptions{}, scratch);
    EXPECT_EQ(filter.filterLine(text), found ? "TypeSet=GARMIN\n" : text) << text;
  }
}

// What the filter puts in its scratch fits in scratchSizeFor() of the
// piece: the longest rewritten line, and a long line kept with a city mark.
TEST(LineFilterTest, NeedsNoMoreScratchThanItSays) {
  const std::string longLine = "Type=5" + std::string(100, ' ') + "\n";
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Type=999999\n", "Type=0xEBA3F\nCity=Y\n"},
      {"Type=5", "Type=5\nCity=Y\n"},
      {longLine, longLine},
  };
  for (const auto& [piece, text] : cases) {
    std::string scratch;
    LineFilter filter(RunOptions{true, 0x7FFFFFFF}, scratch);
    filter.filterLine("[POI]\n");
    const std::string_view got = filter.filterLine(piece);
    EXPECT_EQ(got, text);
    EXPECT_LE(got.size(), LineFilter::scratchSizeFor(piece.size())) << piece;
  }
}

TEST(LineFilterTest, ReportsTheCurrentObject) {
  std::string scratch;
  LineFilter filter(RunOptions{}, scratch);
  EXPECT_FALSE(filter.inObject());
  filter.filterLine("[POLYGON]\n");
  EXPECT_TRUE(filter.inObject());
  filter.filterLine("[END]\n");
  EXPECT_FALSE(filter.inObject());
}

}  // namespace
}  // namespace tarvik
