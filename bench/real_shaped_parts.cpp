// The text that opens each part of the real-shaped map: a comment, the
// header section and some of the sections other than objects.
#include "bench/real_shaped_map.h"

#include <string>

namespace tarvik::bench {
namespace {

// Decimals of a part's coordinates, in the shares of the real coordinates.
constexpr Outcome kDecimals[] = {{50000, 4}, {720000, 5}, {1000000, 6}};
// The chance of a section in a part, in millionths: of the 9 real maps, 2
// have countries, regions and cities, 2 a dictionary, and 1 each a list of
// zip codes, restrictions, and a section of their own that is no key=value
// list.
constexpr uint32_t kTwoInNine = 222222;
constexpr uint32_t kOneInNine = 111111;

}  // namespace

// A part: a whole map, as the real maps are joined in the benchmark: a
// comment, the header section with a type-set declaration, some of the
// sections other than objects, then (from the next call) objects.
void RealShapedMap::startPart(std::string& out) {
  const size_t start = out.size();
  const uint64_t lines = lines_;
  ++part_;
  decimals_ = pick(random_, kDecimals);
  scale_ = 1;
  for (uint32_t i = 0; i < decimals_; ++i) scale_ *= 10;
  // Centres with one or two digits before the point, as most real
  // coordinates have.
  baseLatitude_ = static_cast<int64_t>(1 + random_.below(14)) * scale_;
  baseLongitude_ = (static_cast<int64_t>(random_.below(40)) - 20) * scale_;
  line(out, "; Made-up map for benchmarks, part %u", part_);
  end(out);
  appendHeaderSection(out);
  if (random_.chance(kTwoInNine)) appendPlaces(out);
  if (random_.chance(kOneInNine)) appendRestrictions(out);
  if (random_.chance(kOneInNine)) appendZipCodes(out);
  if (random_.chance(kOneInNine)) appendFileList(out);
  if (random_.chance(kTwoInNine)) appendDictionary(out);
  partBytes_ = lfBytesSince(out, start, lines);
}

void RealShapedMap::appendHeaderSection(std::string& out) {
  line(out, "[IMG ID]");
  line(out, "CodePage=1252");
  line(out, "LblCoding=9");
  line(out, "ID=%u", 55500000 + part_);
  line(out, "Name=Benchmark part %u", part_);
  line(out, "TypeSet=Belmora");
  line(out, "Elevation=M");
  line(out, "Preprocess=F");
  line(out, "TreSize=%u", 1000 + random_.below(5000));
  line(out, "TreMargin=0.00000");
  line(out, "RgnLimit=1024");
  line(out, "POIIndex=Y");
  line(out, "MG=Y");
  line(out, "Routing=Y");
  line(out, "Copyright=Tarvik benchmark maps");
  const uint32_t levels = 2 + random_.below(4);
  line(out, "Levels=%u", levels);
  for (uint32_t i = 0; i < levels; ++i) line(out, "Level%u=%u", i, 24 - 2 * i);
  for (uint32_t i = 0; i < levels; ++i) line(out, "Zoom%u=%u", i, i);
  line(out, "[END-IMG ID]");
  end(out);
}

void RealShapedMap::appendPlaces(std::string& out) {
  line(out, "[Countries]");
  line(out, "Country1=Tarvia");
  line(out, "[END-Countries]");
  end(out);
  const uint32_t count = 1 + random_.below(3);
  line(out, "[Regions]");
  for (uint32_t i = 1; i <= count; ++i) {
    line(out, "Region%u=Quen%u", i, random_.below(1000));
    line(out, "CountryIdx%u=1", i);
  }
  line(out, "[END-Regions]");
  end(out);
  line(out, "[Cities]");
  for (uint32_t i = 1; i <= count; ++i) {
    line(out, "City%u=Belvik%u", i, random_.below(1000));
    line(out, "RegionIdx%u=%u", i, i);
  }
  line(out, "[END-Cities]");
  end(out);
}

void RealShapedMap::appendRestrictions(std::string& out) {
  for (uint32_t i = 1 + random_.below(3); i > 0; --i) {
    const uint32_t node = random_.below(20000);
    line(out, "[Restrict]");
    line(out, "Nod=%u", node);
    const uint32_t to = random_.below(20000);
    const uint32_t from = random_.below(20000);
    line(out, "TraffPoints=%u,%u,%u", from, node, to);
    const uint32_t secondRoad = random_.below(10000);
    const uint32_t firstRoad = random_.below(10000);
    line(out, "TraffRoads=%u,%u", firstRoad, secondRoad);
    line(out, "Time=");
    line(out, "[END-Restrict]");
    end(out);
  }
}

void RealShapedMap::appendZipCodes(std::string& out) {
  line(out, "[ZipCodes]");
  for (uint32_t i = 1, count = 50 + random_.below(130); i <= count; ++i) {
    const uint32_t local = random_.below(1000);
    const uint32_t area = random_.below(100);
    line(out, "ZipCode%u=%02u-%03u", i, area, local);
  }
  line(out, "[END-ZipCodes]");
  end(out);
}

// A section of a program's own, of lines that are not key=value ones.
void RealShapedMap::appendFileList(std::string& out) {
  line(out, "[SOURCES]");
  for (uint32_t i = 0, count = 50 + random_.below(110); i < count; ++i) {
    const uint32_t version = random_.below(100);
    uint32_t digest[4];
    for (int k = 3; k >= 0; --k) digest[k] = random_.next();
    const uint32_t layer = random_.below(8);
    const uint32_t sheet = random_.below(10000);
    line(out, "parts/QUEN%04u.layer%u.txt;5;%08x%08x%08x%08x;Belvik %u", sheet, layer, digest[0],
         digest[1], digest[2], digest[3], version);
  }
  line(out, "[END-SOURCES]");
  end(out);
}

// Which object types show at which level, as rows of 0 and 1 under ruler
// comments.
void RealShapedMap::appendDictionary(std::string& out) {
  for (uint32_t i = random_.below(40); i > 0; --i) end(out);
  line(out, "[DICTIONARY]");
  for (uint32_t group = 10; group <= 80; group *= 2) {
    line(out, ";");
    line(out, ";");
    if (group % 30 == 10) {
      line(out, "; types 0x%02x to 0x%02x, one column each", 1, 110);
      std::string ruler = ";           ";
      for (int i = 1; i <= 110; ++i) ruler += "0123456789abcdef"[i % 16];
      out += ruler;
      end(out);
    }
    for (uint32_t level = 1; level <= 4; ++level) {
      std::string row = "Level" + std::to_string(level) + "Rgn" + std::to_string(group) + "=";
      for (int i = 0; i < 110; ++i) row += random_.chance(300000) ? '1' : '0';
      out += row;
      end(out);
    }
  }
  line(out, "[END]");
  end(out);
}

}  // namespace tarvik::bench
