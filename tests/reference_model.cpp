/*
 * Converts a map held in memory: referencePieces() cuts the input into lines or capped chunks, and
 * referenceConvert() takes them in order, remembering whether it is inside a section and of which
 * kind. Inside a section, pieces containing "Type" go through rewrite(), which maps the code and
 * may add a city line. Line ends are LF throughout and become CR LF as each piece is appended to
 * the output.
 */
#include "tests/reference_model.h"

#include <cstdio>
#include <optional>

#include "mapfilter/section_kind.h"
#include "numtext/integer_text.h"
#include "tests/test_support.h"

namespace tarvik::test {
namespace {

std::string lowered(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// `code` in upper-case hexadecimal, at least `digits` of them.
std::string hexText(int32_t code, int digits) {
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(code));
  return std::string(text, static_cast<size_t>(length));
}

bool has(const std::string& text, const char* needle) {
  return text.find(needle) != std::string::npos;
}

// Whether the number in the window of `line` (one that reads as an integer)
// goes on in the byte after the window.
bool runsPastWindow(const std::string& line) {
  // The window is bytes 5 to 10, so byte 11 is the first one outside it.
  if (line.size() <= 11) return false;
  const char after = line[11];
  const std::string window = line.substr(5, 6);
  const std::string number = window.substr(window.find_first_not_of(' '));
  const std::string decimalDigits = "0123456789";
  const std::string hexDigits = "0123456789abcdefABCDEF";
  std::string continuations;
  // A lone 0 may be the start of a hexadecimal prefix: in "Type=" with five spaces and "0x3d", the
  // window ends at the 0 and the x follows.
  if (number == "0") {
    continuations = decimalDigits + "xX";
  } else if (number.rfind("0x", 0) == 0 || number.rfind("0X", 0) == 0 || number[0] == '$' ||
             number[0] == 'x' || number[0] == 'X') {
    continuations = hexDigits;
  } else {
    continuations = decimalDigits;
  }
  return continuations.find(after) != std::string::npos;
}

std::string rewrite(const std::string& piece, SectionKind kind, const RunOptions& options) {
  std::string line = piece.substr(0, piece.find('\n'));
  const std::string window = line.size() >= 6 ? line.substr(5, 6) : std::string();
  const std::optional<int32_t> read = readInteger(window);
  // A number cut by the window leaves the piece untouched: "Type=0x12345" would otherwise be read
  // as 0x1234.
  if (!read || runsPastWindow(line)) return piece;
  int32_t code = *read;
  int digits = 2;
  bool changed = false;
  // 0xF000 (61440) becomes 0x6800 (26624), written with four digits; the other kinds use at least
  // two.
  if (kind == SectionKind::Poi && code >= 61440) {
    code -= 34816;
    digits = 4;
    changed = true;
  } else if (kind == SectionKind::Polyline && code >= 61) {
    code -= 16;
    changed = true;
  } else if (kind == SectionKind::Polygon && code >= 148) {
    // This test must precede the one for 128, which also holds for these codes: 148 becomes 33
    // (0x21), while 128 becomes 84 (0x54).
    code -= 115;
    changed = true;
  } else if (kind == SectionKind::Polygon && code >= 128) {
    code -= 44;
    changed = true;
  }
  // Everything from byte 5 on is replaced, including any text after the number.
  if (changed) line.replace(5, std::string::npos, "0x" + hexText(code, digits));
  std::string text;
  // The limit applies to the code after mapping, so 0xF000 is marked when maxType is 0x6800, and a
  // code that needed no mapping can be marked too.
  if (kind == SectionKind::Poi && options.cityMarking && code <= options.maxType) {
    text = line + "\n";
    line = "City=Y";
  }
  return text + line + "\n";
}

}  // namespace

std::vector<std::string> referencePieces(std::string_view input) {
  std::string text(input.substr(0, input.find('\x1a')));
  std::string clean;
  for (char c : text) {
    if (c != '\r') clean.push_back(c);
  }
  std::vector<std::string> pieces;
  size_t at = 0;
  while (at < clean.size()) {
    size_t length = std::min<size_t>(65535, clean.size() - at);
    const size_t lineFeed = clean.find('\n', at);
    // The line feed counts towards the cap: after 65534 other bytes it still fits, after 65535 it
    // becomes a piece of its own.
    if (lineFeed != std::string::npos && lineFeed - at < length) length = lineFeed - at + 1;
    pieces.push_back(clean.substr(at, length));
    at += length;
  }
  return pieces;
}

std::string referenceConvert(std::string_view input, const RunOptions& options) {
  bool inside = false;
  SectionKind kind = SectionKind::Poi;
  std::string output;
  for (const std::string& piece : referencePieces(input)) {
    std::string text = piece;
    if (!inside) {
      if (!piece.empty() && piece[0] == '[') {
        // The tests are not exclusive, so the last name found in the piece decides the kind.
        if (has(piece, "[POI]")) inside = true, kind = SectionKind::Poi;
        if (has(piece, "[POLYLINE]")) inside = true, kind = SectionKind::Polyline;
        if (has(piece, "[POLYGON]")) inside = true, kind = SectionKind::Polygon;
      }
      if (has(lowered(piece), "typeset=")) text = "TypeSet=GARMIN\n";
    } else {
      if (has(piece, "Type")) text = rewrite(piece, kind, options);
      // The search starts before the final line feed, to find one between two lines. After
      // "Type=0x6800\nCity=Y\n" the text examined for "[END]" is "City=Y\n".
      const size_t cut = text.size() >= 2 ? text.rfind('\n', text.size() - 2) : std::string::npos;
      const std::string last = cut == std::string::npos ? text : text.substr(cut + 1);
      if (has(last, "[END]")) inside = false;
    }
    output += withCrLf(text);
  }
  return output;
}

}  // namespace tarvik::test
