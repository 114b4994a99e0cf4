/*
 * Appends map text to the caller's string, with codes, labels and coordinates drawn from one
 * random sequence. Every draw advances that sequence, so adding, removing or reordering a below()
 * call changes all the output after it.
 */
#include "bench/long_line_map.h"

#include <cstdio>

namespace tarvik::bench {
namespace {

// `digits` is a minimum width: 0x5 with 2 digits becomes "0x05", while a longer code is written
// whole. Even 8 digits fit in the buffer.
void appendHex(std::string& out, uint32_t code, int digits) {
  char text[16];
  (void)std::snprintf(text, sizeof text, "0x%0*x", digits, code);
  out += text;
}

// The below(8) draws index this array, so its length and that bound must change together.
const char* const kLabels[] = {"Main Street",  "Old mill", "River Tarva", "Lake Quen",
                               "Station Road", "Market",   "Forest",      "Bridge"};

}  // namespace

void LongLineMap::appendHeader(std::string& out) {
  out +=
      "; Generated map for benchmarks\r\n"
      "[IMG ID]\r\n"
      "ID=55500001\r\n"
      "Name=Benchmark map\r\n"
      "TypeSet=Belmora\r\n"
      "CodePage=1252\r\n"
      "Elevation=M\r\n"
      "Preprocess=F\r\n"
      "Levels=3\r\n"
      "Level0=24\r\n"
      "Level1=22\r\n"
      "Level2=20\r\n"
      "[END-IMG ID]\r\n\r\n";
}

void LongLineMap::appendCoordinates(std::string& out, uint32_t pairs) {
  out += "Data0=";
  // A pair takes at most 20 characters with its comma, since each fraction is below 100000 and
  // padded to five digits.
  char pair[48];
  for (uint32_t i = 0; i < pairs; ++i) {
    // Drawn one at a time: the order of a call's arguments is the compiler's.
    const uint32_t east = below(100000);
    const uint32_t north = below(100000);
    (void)std::snprintf(pair, sizeof pair, "%s(52.%05u,21.%05u)", i == 0 ? "" : ",", north, east);
    out += pair;
  }
  out += "\r\n";
}

void LongLineMap::appendObject(std::string& out) {
  const uint32_t pick = below(10);
  if (pick < 3) {
    out += "[POI]\r\nType=";
    const uint32_t range = below(4);
    // Belmora points, city-sized points, other points below the threshold.
    if (range == 0) {
      appendHex(out, 0xF000 + below(0x700), 4);
    } else if (range == 1) {
      // Gives 0x0100 to 0x0EFF, so some of these codes lie above 0x0C00.
      appendHex(out, 0x0100 + below(0x0E00), 4);
    } else {
      appendHex(out, 0x1000 + below(0xD000), 4);
    }
    out += "\r\nLabel=";
    out += kLabels[below(8)];
    out += "\r\n";
    appendCoordinates(out, 1);
  } else if (pick < 9) {
    out += "[POLYLINE]\r\nType=";
    appendHex(out, below(0x50), 2);
    out += "\r\nLabel=";
    out += kLabels[below(8)];
    out += "\r\nEndLevel=1\r\n";
    appendCoordinates(out, 1 + below(200));
  } else {
    out += "[POLYGON]\r\nType=";
    appendHex(out, 0x40 + below(0x60), 2);
    out += "\r\n";
    // Gives 3 to 200 pairs, as an area needs at least three corners.
    appendCoordinates(out, 3 + below(198));
  }
  out += "[END]\r\n\r\n";
}

}  // namespace tarvik::bench
