#include "mapfilter/type_rewriter.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "numtext/integer_text.h"

namespace tarvik {
namespace {

constexpr size_t kPrefixLength = 5;  // "Type="
constexpr size_t kWindowLength = 6;

struct Remap {
  int32_t code;
  bool changed;
};

// The new code for `code` in an object of `kind`. Thresholds have no upper
// bound: every code above them moves by the same amount.
Remap remapCode(int32_t code, SectionKind kind) {
  switch (kind) {
    case SectionKind::Poi:
      if (code >= 0xF000) return {code - 0x8800, true};
      break;
    case SectionKind::Polyline:
      if (code >= 0x3D) return {code - 0x10, true};
      break;
    case SectionKind::Polygon:
      if (code >= 0x94) return {code - 0x73, true};
      if (code >= 0x80) return {code - 0x2C, true};
      break;
  }
  return {code, false};
}

int hexDigitsFor(SectionKind kind) {
  return kind == SectionKind::Poi ? 4 : 2;
}

}  // namespace

std::string_view rewriteTypeLine(std::string_view piece, SectionKind kind,
                                 const RunOptions& options, std::string& scratch) {
  // A piece holds at most one line feed, at its end.
  const bool ended = !piece.empty() && piece.back() == '\n';
  const std::string_view line = ended ? piece.substr(0, piece.size() - 1) : piece;
  const std::string_view text = rewriteTypeLine(line, ended, kind, options, scratch);
  return text.data() == line.data() ? piece : text;
}

std::string_view rewriteTypeLine(std::string_view line, bool ended, SectionKind kind,
                                 const RunOptions& options, std::string& scratch) {
  const std::string_view window =
      line.size() > kPrefixLength ? line.substr(kPrefixLength, kWindowLength) : std::string_view();

  const std::optional<int32_t> code = readInteger(window);
  if (!code) return line;
  // A code longer than the window would be read cut short and then taken
  // for another code: it is left as it came, like a window that holds no
  // integer. Most Type lines end with the window, so the test is rarely made.
  const size_t windowEnd = kPrefixLength + kWindowLength;
  if (line.size() > windowEnd && continuesInteger(window, line[windowEnd])) return line;

  const Remap remap = remapCode(*code, kind);
  const bool city =
      kind == SectionKind::Poi && options.cityMarking && remap.code <= options.maxType;
  if (!remap.changed && !city && ended) return line;

  constexpr std::string_view kLineEnd = "\n";
  constexpr std::string_view kCityLine = "\nCity=Y\n";
  const std::string_view ending = city ? kCityLine : kLineEnd;
  if (remap.changed) {
    // Put together on the stack and stored with one copy: the common change.
    char text[kPrefixLength + 2 + 8 + kCityLine.size()];
    char* out = std::copy_n(line.data(), kPrefixLength, text);
    *out++ = '0';
    *out++ = 'x';
    out = formatHex(out, remap.code, hexDigitsFor(kind));
    out = std::copy(ending.begin(), ending.end(), out);
    scratch.assign(text, static_cast<size_t>(out - text));
  } else {
    scratch.assign(line).append(ending);
  }
  return scratch;
}

}  // namespace tarvik
