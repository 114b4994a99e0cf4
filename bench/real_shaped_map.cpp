// The objects of the real-shaped map and what stands between them. The
// tables and shares below are the measured figures that bench/map_generator.h
// lists.
#include "bench/real_shaped_map.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace tarvik::bench {
namespace {

// Coordinate pairs per Data line: the measured value at every fifth
// percentile up to the 90th, at the 93rd, 95th, 97th, 98th and 99th, then
// steps at the measured lengths of the longest lines, each as wide as the
// real maps' lines of about that length (one to three polylines in 3,072;
// one polygon in 666), so that the mean and the share of lines over 65,535
// bytes come out as measured.
constexpr Quantile kLinePairs[] = {
    {0, 1},          {50000, 2},      {100000, 2},   {150000, 2},   {200000, 2},    {250000, 3},
    {300000, 4},     {350000, 5},     {400000, 6},   {450000, 8},   {500000, 10},   {550000, 11},
    {600000, 13},    {650000, 16},    {700000, 19},  {750000, 23},  {800000, 29},   {850000, 38},
    {900000, 52},    {930000, 72},    {950000, 93},  {970000, 136}, {980000, 172},  {990000, 233},
    {995000, 307},   {997700, 433},   {997701, 810}, {998700, 903}, {998701, 1417}, {999673, 2306},
    {999674, 12025}, {1000000, 12025}};
constexpr Quantile kAreaPairs[] = {{0, 2},         {50000, 4},      {100000, 5},     {150000, 6},
                                   {200000, 6},    {250000, 8},     {300000, 9},     {350000, 12},
                                   {400000, 14},   {450000, 18},    {500000, 24},    {550000, 29},
                                   {600000, 35},   {650000, 42},    {700000, 59},    {750000, 85},
                                   {800000, 102},  {850000, 133},   {900000, 177},   {930000, 200},
                                   {950000, 206},  {970000, 230},   {980000, 247},   {990000, 400},
                                   {995495, 822},  {995496, 1417},  {996996, 1417},  {996997, 3916},
                                   {998497, 3916}, {998498, 12025}, {1000000, 12025}};
// Label length in bytes (after "Label="), at the measured percentiles.
constexpr Quantile kLabelLength[] = {{0, 1},       {100000, 4},  {250000, 6},  {500000, 10},
                                     {750000, 17}, {900000, 23}, {950000, 29}, {980000, 38},
                                     {990000, 43}, {995000, 46}, {999000, 52}, {1000000, 55}};
// Nod lines of a routable line, in the measured shares.
constexpr Outcome kNodLines[] = {{181000, 1},  {643000, 2},  {814000, 3},  {894000, 4},
                                 {931000, 5},  {954000, 6},  {973000, 7},  {984000, 8},
                                 {995000, 10}, {999000, 15}, {1000000, 40}};

// Shares in millionths.
constexpr uint32_t kPointShare = 224000;  // of objects; lines 637,000, areas the rest
constexpr uint32_t kLineShare = 637000;
constexpr uint32_t kMovedShare = 10000;         // of each kind's Type lines
constexpr uint32_t kCityShare = 88000;          // of points
constexpr uint32_t kWideLabelShare = 30000;     // labels with bytes above 0x7F
constexpr uint32_t kLabelWithTShare = 335000;   // labels holding a capital T
constexpr uint32_t kStrayShare = 10000;         // objects followed by stray lines
constexpr uint32_t kShortCommentShare = 14000;  // objects after a one-word comment
constexpr uint32_t kLongCommentShare = 2000;    // objects after a sentence

}  // namespace

void RealShapedMap::line(std::string& out, const char* format, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (length > 0) out.append(text, std::min<size_t>(static_cast<size_t>(length), sizeof text - 1));
  end(out);
}

void RealShapedMap::appendObject(std::string& out) {
  if (partBytes_ >= kPartBytes) startPart(out);
  const size_t start = out.size();
  const uint64_t lines = lines_;
  appendComment(out);
  const uint32_t kind = random_.below(1000000);
  if (kind < kPointShare) {
    appendPoint(out);
  } else if (kind < kPointShare + kLineShare) {
    appendPolyline(out);
  } else {
    appendPolygon(out);
  }
  out += "[END]";
  end(out);
  end(out);
  if (random_.chance(kStrayShare)) appendStrayLines(out);
  partBytes_ += lfBytesSince(out, start, lines);
}

void RealShapedMap::appendPoint(std::string& out) {
  out += "[POI]";
  end(out);
  bool city = false;
  if (random_.chance(kMovedShare)) {
    line(out, "Type=0x%04x", 0xF000 + random_.below(0x700));
  } else if (random_.chance(kCityShare)) {
    line(out, "Type=0x%x", 0x100 + random_.below(0xB01));
    city = true;
  } else {
    line(out, "Type=0x%04x", 0x1000 + random_.below(0x6000));
  }
  if (random_.chance(996000)) appendLabel(out);
  if (random_.chance(222000)) line(out, "EndLevel=%u", 3 + random_.below(2));
  if (city) line(out, "City=Y");
  appendData(out, 1);
}

void RealShapedMap::openObject(std::string& out, const ObjectOpening& opening) {
  out += opening.header;
  end(out);
  if (random_.chance(kMovedShare)) {
    line(out, "Type=0x%x", opening.movedFirst + random_.below(opening.movedCount));
  } else if (random_.chance(opening.lowShare)) {
    line(out, "Type=0x%x", 1 + random_.below(0xF));
  } else {
    line(out, "Type=0x%x", 0x10 + random_.below(opening.highCount));
  }
  if (random_.chance(opening.labelShare)) appendLabel(out);
}

void RealShapedMap::appendPolyline(std::string& out) {
  openObject(out, {"[POLYLINE]", 0x3D, 0x13, 590000, 0x2D, 88000});
  // The kinds of line the real maps hold, by the keys they carry: routable
  // roads, lines with a Levels key, lines with EndLevel and CityIdx, lines
  // with EndLevel alone, lines with DirIndicator, lines with no other key.
  const uint32_t form = random_.below(1000000);
  uint32_t nodLines = 0;
  if (form < 382000) {
    line(out, "EndLevel=3");
    if (random_.chance(850000)) line(out, "CityIdx=%u", 1 + random_.below(2));
    line(out, "RoadID=%u", ++roadId_);
    const uint32_t toll = random_.below(5);
    const uint32_t speed = random_.below(5);
    line(out, "RouteParam=%u,%u,0,0,0,0,0,0,0,0,0,0", speed, toll);
    nodLines = pick(random_, kNodLines);
  } else if (form < 623000) {
    line(out, "Levels=%u", 1 + random_.below(2));
  } else if (form < 852000) {
    line(out, "EndLevel=3");
    line(out, "CityIdx=%u", 1 + random_.below(2));
  } else if (form < 894000) {
    line(out, "EndLevel=%u", 3 + random_.below(2));
  } else if (form < 899000) {
    line(out, "DirIndicator=1");
  }
  const uint32_t pairs = valueAt(kLinePairs, linePairLevels_.next());
  appendData(out, pairs);
  for (uint32_t i = 1; i <= nodLines; ++i) {
    const uint32_t point = i == 1 ? 0 : i == nodLines ? pairs - 1 : random_.below(pairs);
    line(out, "Nod%u=%u,%u,%u", i, point, ++nodeId_, random_.below(2));
  }
}

void RealShapedMap::appendPolygon(std::string& out) {
  openObject(out, {"[POLYGON]", 0x80, 0x20, 113000, 0x70, 414000});
  // Areas with EndLevel and a Background line after the data, with
  // EndLevel alone, with a Levels key, with no other key.
  const uint32_t form = random_.below(1000000);
  if (form < 563000) {
    line(out, "EndLevel=%u", 3 + random_.below(2));
  } else if (form < 865000) {
    line(out, "Levels=%u", 1 + random_.below(2));
  }
  appendData(out, valueAt(kAreaPairs, areaPairLevels_.next()));
  if (form < 405000) line(out, "Background=N");
}

// A label of the measured length from made-up syllables: words with a
// capital, numbers and capital abbreviations; a share holds a capital T (the
// converter looks closer at any line inside an object that does), a share
// holds bytes of a single-byte code page above 0x7F.
void RealShapedMap::appendLabel(std::string& out) {
  static const char* const kSyllables[] = {"ka",   "lo", "ver", "mi",  "sun", "dra", "bel", "or",
                                           "quen", "ta", "ri",  "nes", "po",  "vik", "al",  "mer"};
  static const char kCapitals[] = "ABCDEFGHIJKLMNOPRSVWZ";  // no T
  const uint32_t length = draw(random_, kLabelLength);
  std::string label;
  size_t wordStarts[64];
  size_t words = 0;
  while (label.size() < length) {
    if (!label.empty()) label += ' ';
    if (words < 64) wordStarts[words++] = label.size();
    const uint32_t form = random_.below(10);
    if (form == 0) {
      label += std::to_string(1 + random_.below(300));
    } else if (form == 1) {
      for (uint32_t i = 2 + random_.below(3); i > 0; --i) label += kCapitals[random_.below(21)];
    } else {
      label += kCapitals[random_.below(21)];
      for (uint32_t i = 1 + random_.below(3); i > 0; --i) label += kSyllables[random_.below(16)];
    }
  }
  label.resize(length);
  if (label.back() == ' ') label.back() = 'e';
  if (random_.chance(kLabelWithTShare)) {
    size_t at = wordStarts[random_.below(static_cast<uint32_t>(words))];
    if (at >= label.size()) at = 0;
    label[at] = 'T';
  }
  if (random_.chance(kWideLabelShare)) {
    // Most letters, as a single-byte Cyrillic or Greek code page gives, and
    // one at least.
    bool wide = false;
    for (char& c : label) {
      if (c >= 'a' && c <= 'z' && random_.chance(700000)) {
        c = static_cast<char>(0xC0 + random_.below(32));
        wide = true;
      }
    }
    if (!wide && label[0] != 'T') label[0] = static_cast<char>(0xE0 + random_.below(32));
  }
  out += "Label=";
  out += label;
  end(out);
}

void RealShapedMap::appendCoordinate(std::string& out, int64_t value) const {
  char text[32];
  const int64_t magnitude = value < 0 ? -value : value;
  (void)std::snprintf(text, sizeof text, "%s%lld.%0*lld", value < 0 ? "-" : "",
                      static_cast<long long>(magnitude / scale_), static_cast<int>(decimals_),
                      static_cast<long long>(magnitude % scale_));
  out += text;
}

// Points close together, as along a road or a shore: each a small step from
// the one before, starting near the part's centre.
void RealShapedMap::appendData(std::string& out, uint32_t pairs) {
  const int64_t step = scale_ / 300;
  int64_t latitude = baseLatitude_ + static_cast<int64_t>(random_.below(scale_)) - scale_ / 2;
  int64_t longitude = baseLongitude_ + static_cast<int64_t>(random_.below(scale_)) - scale_ / 2;
  out += "Data0=";
  for (uint32_t i = 0; i < pairs; ++i) {
    if (i > 0) {
      out += ',';
      latitude += static_cast<int64_t>(random_.below(2 * step + 1)) - step;
      longitude += static_cast<int64_t>(random_.below(2 * step + 1)) - step;
    }
    out += '(';
    appendCoordinate(out, latitude);
    out += ',';
    appendCoordinate(out, longitude);
    out += ')';
  }
  end(out);
}

// A share of objects have a comment before them: a word, or a sentence and an
// empty comment.
void RealShapedMap::appendComment(std::string& out) {
  const uint32_t form = random_.below(1000000);
  if (form < kShortCommentShare) {
    out += ';';
    appendWords(out, 4 + random_.below(9));
    end(out);
  } else if (form < kShortCommentShare + kLongCommentShare) {
    out += ';';
    appendWords(out, 100 + random_.below(90));
    end(out);
    line(out, ";");
  }
}

void RealShapedMap::appendWords(std::string& out, uint32_t length) {
  static const char* const kWords[] = {"the",  "road",     "to",    "old", "mill",   "bridge", "km",
                                       "from", "crossing", "north", "of",  "Belvik", "river"};
  const size_t start = out.size();
  while (out.size() - start < length) {
    out += kWords[random_.below(13)];
    out += ' ';
  }
  out.resize(start + length);
}

// Lines of no section between objects, as a converting program's notes.
void RealShapedMap::appendStrayLines(std::string& out) {
  static const char* const kNames[] = {
      "arc radius",   "start bearing", "end bearing",  "step",
      "centre north", "centre east",   "sector width", "direction positive, interval"};
  for (uint32_t i = 1 + random_.below(6); i > 0; --i) {
    const uint32_t fraction = random_.below(10000);
    const uint32_t whole = random_.below(400);
    line(out, "%s = %u.%u", kNames[random_.below(8)], whole, fraction);
  }
}

}  // namespace tarvik::bench
