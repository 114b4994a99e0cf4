#include "convert/plain_lines.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "convert/cpu_features.h"
#include "convert/plain_lines_scan.h"

namespace tarvik {
namespace {

using SkipFunction = std::function<PlainRunEnd(const char*, const char*)>;

// The rule read straight: walk line by line while each line ends in the
// line end (CR LF, or a bare LF) within the range, holds no other CR, LF or
// stop byte, and has its content end fewer than 65,535 bytes after its
// start. Also gives, for the line found, where its content ends if it is a
// complete line within the limit whose only oddity is stop bytes, else npos.
struct ModelEnd {
  size_t line;
  size_t lineEnd;
};

ModelEnd modelSkip(LineEnds ends, std::string_view text, std::string_view stops) {
  const std::string_view lineEnd = ends == LineEnds::CrLf ? "\r\n" : "\n";
  size_t lineStart = 0;
  for (;;) {
    size_t at = lineStart;
    bool stopped = false;
    while (at < text.size() && text[at] != '\r' && text[at] != '\n' && text[at] != '\x1a') {
      stopped = stopped || stops.find(text[at]) != std::string_view::npos;
      ++at;
    }
    const bool complete = text.substr(at).starts_with(lineEnd) && at - lineStart < 65535;
    if (!complete) return {lineStart, std::string_view::npos};
    if (stopped) return {lineStart, at};
    lineStart = at + lineEnd.size();
  }
}

using SkipFunction = std::function<PlainRunEnd(const char*, const char*)>;
using VariantFunction = PlainRunEnd (*)(const char*, const char*, const char*);

struct Variant {
  std::string name;
  std::function<SkipFunction(const std::string& stops)> make;
  LineEnds ends;
};

std::vector<Variant> variants() {
  std::vector<Variant> all;
  for (const LineEnds ends : {LineEnds::CrLf, LineEnds::Lf}) {
    const std::string suffix = ends == LineEnds::CrLf ? " (CR LF)" : " (LF)";
    all.push_back({"dispatched" + suffix,
                   [ends](const std::string& stops) -> SkipFunction {
                     auto scanner = std::make_shared<PlainLineScanner>(ends, stops);
                     return [scanner](const char* b, const char* e) { return scanner->skip(b, e); };
                   },
                   ends});
    const auto add = [&](const char* name, VariantFunction skip) {
      all.push_back({name + suffix,
                     [skip](const std::string& stops) -> SkipFunction {
                       std::string three = "\x1a" + stops;
                       three.resize(3, '\x1a');
                       return [skip, three](const char* b, const char* e) {
                         return skip(b, e, three.data());
                       };
                     },
                     ends});
    };
    const bool crLf = ends == LineEnds::CrLf;
    add("bytewise", crLf ? &plain_lines::skipBytewise<LineEnds::CrLf>
                         : &plain_lines::skipBytewise<LineEnds::Lf>);
#if defined(__SSE2__) || defined(_M_X64)
    add("sse2",
        crLf ? &plain_lines::skipSse2<LineEnds::CrLf> : &plain_lines::skipSse2<LineEnds::Lf>);
#endif
#if defined(TARVIK_HAVE_AVX2_VARIANT)
    if (hasAvx2()) {
      add("avx2",
          crLf ? &plain_lines::skipAvx2<LineEnds::CrLf> : &plain_lines::skipAvx2<LineEnds::Lf>);
    }
#endif
  }
  return all;
}

// The line must be the model's; where its content ends, when the scan says,
// too. Returns whether it said.
bool expectSkip(const Variant& variant, const SkipFunction& skip, const std::string& text,
                std::string_view stops, const std::string& what) {
  const PlainRunEnd got = skip(text.data(), text.data() + text.size());
  const ModelEnd expected = modelSkip(variant.ends, text, stops);
  EXPECT_EQ(static_cast<size_t>(got.line - text.data()), expected.line)
      << variant.name << ": " << what;
  if (got.lineEnd == nullptr) return false;
  EXPECT_EQ(static_cast<size_t>(got.lineEnd - text.data()), expected.lineEnd)
      << variant.name << ": " << what;
  return true;
}

// The same text with its CR LFs made bare LFs.
std::string withBareLineFeeds(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  }
  return out;
}

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\x1a') {
      out += "\\x1a";
    } else {
      out += c;
    }
  }
  return out;
}

// Lines of every length around the 64-byte chunk, with each kind of
// irregular byte at every position, so that carries between chunks, the
// first and last lanes and the tail all meet every case.
TEST(PlainLineScannerTest, AgreesWithTheRuleOnRandomLines) {
  std::mt19937 random(20261222);
  // Lines of letters, and of the bytes of coordinate lists, which the scan
  // passes fastest; also with stop bytes among those.
  for (const std::string stops : {"T[", "5,"}) {
    const char alphabet[] = {'a', '1',  'a',  '1',    'a',      '1',     'a',
                             '1', '\r', '\n', '\x1a', stops[0], stops[1]};
    for (const Variant& variant : variants()) {
      const SkipFunction skip = variant.make(stops);
      for (int round = 0; round < 4000; ++round) {
        std::string text;
        const int lines = static_cast<int>(random() % 6);
        for (int line = 0; line < lines; ++line) {
          text.append(random() % 150, random() % 2 == 0 ? 'a' : "(12.5,-3)"[random() % 9]);
          text += variant.ends == LineEnds::CrLf ? "\r\n" : "\n";
        }
        // Up to three spots of trouble somewhere in the text: a stop byte, and
        // then perhaps a line end or 0x1A later on the same line.
        for (int spot = static_cast<int>(random() % 4); spot > 0 && !text.empty(); --spot) {
          text[random() % text.size()] = alphabet[random() % sizeof(alphabet)];
        }
        text.append(random() % 3 == 0 ? random() % 70 : 0, 'a');
        expectSkip(variant, skip, text, stops, escaped(text));
      }
    }
  }
}

TEST(PlainLineScannerTest, CutsAtTheEdgesOfARun) {
  struct Case {
    std::string text;
    const char* what;
  };
  const std::string line(70, 'a');
  std::vector<Case> cases = {
      {"", "empty"},
      {line + "\r\n", "one plain line"},
      {line + "\r\n" + line, "an unfinished last line"},
      {line + "\r\n" + line + "\r", "a CR at the very end"},
      {line + "\r\n" + line + "\n", "a bare LF"},
      {line + "\r\n" + line + "\r\r\n", "a doubled CR"},
      {line + "\r\n" + "\r\n" + line + "\r\n", "an empty line"},
      {line + "\r\n" + "[END]\r\n" + line + "\r\n", "a stop byte"},
      {line + "\r\n" + line + "\x1a\r\n", "0x1A"},
      {line + "\r\n" + std::string(200000, 'a') + "\r\n", "a very long line"},
  };
  for (size_t length = 65532; length <= 65537; ++length) {
    cases.push_back(
        {std::string(length, 'a') + "\r\n" + line + "\r\n", "lines near the piece limit"});
  }
  const std::string twoLines = line + "\r\n" + line + "\r\n";
  // A lone CR at every place of a chunk, then bytes with nothing to stop at,
  // then a bare LF, which may fall on the first byte of a later chunk.
  for (size_t at = 0; at < 130; ++at) {
    for (size_t gap : {0, 63, 64, 65, 128}) {
      std::string text(at, 'a');
      text += '\r';
      text.append(gap, 'a');
      text += '\n';
      text += twoLines;
      cases.push_back({text, "a lone CR and a bare LF"});
    }
  }
  // Each case also with bare LFs: the LF scan must take those lines and
  // stop where the CR LF scan does, and the other way round.
  const size_t count = cases.size();
  for (size_t i = 0; i < count; ++i) {
    cases.push_back({withBareLineFeeds(cases[i].text), cases[i].what});
  }
  for (const Variant& variant : variants()) {
    const SkipFunction skip = variant.make("T[");
    for (const Case& c : cases) expectSkip(variant, skip, c.text, "T[", c.what);
  }
}

// Within a long line of digits, which the scan passes fastest, every byte
// value at several places, with stop bytes far from, next to and inside the
// range of bytes that coordinate lists are made of.
TEST(PlainLineScannerTest, FindsEveryByteAmongDigits) {
  for (const std::string stops : {"T[", ":'", "5,"}) {
    for (const Variant& variant : variants()) {
      const SkipFunction skip = variant.make(stops);
      const std::string_view lineEnd = variant.ends == LineEnds::CrLf ? "\r\n" : "\n";
      for (int byte = 0; byte < 256; ++byte) {
        for (const size_t at : {70, 150, 230}) {
          std::string text(400, '1');
          text[at] = static_cast<char>(byte);
          text.append(lineEnd).append("x").append(lineEnd);
          expectSkip(
              variant, skip, text, stops,
              "stops " + stops + ", byte " + std::to_string(byte) + " at " + std::to_string(at));
        }
      }
    }
  }
}

// The converter relies on being told where a short line with a stop byte
// (an object's header, Type or "[END]" line) ends wherever it lies within a
// chunk; across a chunk's edge or near the end it may be told nothing.
TEST(PlainLineScannerTest, TellsWhereShortStopLinesEnd) {
  const std::string line(70, 'a');
  for (const Variant& variant : variants()) {
    if (variant.name.starts_with("bytewise")) continue;
    const std::string_view lineEnd = variant.ends == LineEnds::CrLf ? "\r\n" : "\n";
    const SkipFunction skip = variant.make("T[");
    int told = 0;
    for (size_t at = 0; at < 128; ++at) {
      std::string text(at, 'a');
      text.append(lineEnd).append("[END]").append(lineEnd);
      for (int i = 0; i < 3; ++i) text.append(line).append(lineEnd);
      if (expectSkip(variant, skip, text, "T[", "at " + std::to_string(at))) ++told;
    }
    EXPECT_GE(told, 100) << variant.name;
  }
}

}  // namespace
}  // namespace tarvik
