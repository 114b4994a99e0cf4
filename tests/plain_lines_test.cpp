#include "platform/plain_lines.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/plain_lines_scan.h"

namespace tarvik {
namespace {

using SkipFunction = std::function<PlainRunEnd(const char*, const char*)>;

// The rule read straight: walk line by line while each line ends in CR LF
// within the range, holds no other CR, LF or stop byte, and has its CR fewer
// than 65,535 bytes after its start. Also gives, for the line found, where
// its CR is if it is a complete CR LF line within the limit whose only
// oddity is stop bytes, else npos.
struct ModelEnd {
  size_t line;
  size_t carriageReturn;
};

ModelEnd modelSkip(std::string_view text, std::string_view stops) {
  size_t lineStart = 0;
  for (;;) {
    size_t at = lineStart;
    bool stopped = false;
    while (at < text.size() && text[at] != '\r' && text[at] != '\n' && text[at] != '\x1a') {
      stopped = stopped || stops.find(text[at]) != std::string_view::npos;
      ++at;
    }
    const bool crLf =
        at + 1 < text.size() && text[at] == '\r' && text[at + 1] == '\n' && at - lineStart < 65535;
    if (!crLf) return {lineStart, std::string_view::npos};
    if (stopped) return {lineStart, at};
    lineStart = at + 2;
  }
}

struct Variant {
  const char* name;
  std::function<SkipFunction(const std::string& stops)> make;
};

std::vector<Variant> variants() {
  std::vector<Variant> all;
  all.push_back({"dispatched", [](const std::string& stops) -> SkipFunction {
                   auto scanner = std::make_shared<PlainLineScanner>(stops);
                   return [scanner](const char* b, const char* e) { return scanner->skip(b, e); };
                 }});
  const auto withStops = [](PlainRunEnd (*skip)(const char*, const char*, const char*)) {
    return [skip](const std::string& stops) -> SkipFunction {
      std::string three = "\x1a" + stops;
      three.resize(3, '\x1a');
      return [skip, three](const char* b, const char* e) { return skip(b, e, three.data()); };
    };
  };
  all.push_back({"bytewise", withStops(&plain_lines::skipBytewise)});
#if defined(__SSE2__) || defined(_M_X64)
  all.push_back({"sse2", withStops(&plain_lines::skipSse2)});
#endif
#if defined(TARVIK_HAVE_AVX2_VARIANT)
  if (plain_lines::hasAvx2()) all.push_back({"avx2", withStops(&plain_lines::skipAvx2)});
#endif
  return all;
}

// The line must be the model's; the CR, when the scan gives one, too.
// Returns whether it gave one.
bool expectSkip(const SkipFunction& skip, const std::string& text, std::string_view stops,
                const std::string& what) {
  const PlainRunEnd got = skip(text.data(), text.data() + text.size());
  const ModelEnd expected = modelSkip(text, stops);
  EXPECT_EQ(static_cast<size_t>(got.line - text.data()), expected.line) << what;
  if (got.carriageReturn == nullptr) return false;
  EXPECT_EQ(static_cast<size_t>(got.carriageReturn - text.data()), expected.carriageReturn) << what;
  return true;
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
  const std::string stops = "T[";
  std::mt19937 random(20261222);
  const char alphabet[] = {'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', '\r', '\n', '\x1a', 'T', '['};
  for (const Variant& variant : variants()) {
    const SkipFunction skip = variant.make(stops);
    for (int round = 0; round < 4000; ++round) {
      std::string text;
      const int lines = static_cast<int>(random() % 6);
      for (int line = 0; line < lines; ++line) {
        text.append(random() % 150, 'a');
        text += "\r\n";
      }
      // Up to three spots of trouble somewhere in the text: a stop byte, and
      // then perhaps a line end or 0x1A later on the same line.
      for (int spot = static_cast<int>(random() % 4); spot > 0 && !text.empty(); --spot) {
        text[random() % text.size()] = alphabet[random() % sizeof(alphabet)];
      }
      text.append(random() % 3 == 0 ? random() % 70 : 0, 'a');
      expectSkip(skip, text, stops, std::string(variant.name) + ": " + escaped(text));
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
  for (const Variant& variant : variants()) {
    const SkipFunction skip = variant.make("T[");
    for (const Case& c : cases) {
      expectSkip(skip, c.text, "T[", std::string(variant.name) + ": " + c.what);
    }
  }
}

// The converter relies on being given the CR of a short line with a stop
// byte (an object's header, Type or "[END]" line) wherever it lies within a
// chunk; across a chunk's edge or near the end it may fall back to null.
TEST(PlainLineScannerTest, GivesTheCarriageReturnOfShortStopLines) {
  const std::string line(70, 'a');
  for (const Variant& variant : variants()) {
    if (std::string_view(variant.name) == "bytewise") continue;
    const SkipFunction skip = variant.make("T[");
    int given = 0;
    for (size_t at = 0; at < 128; ++at) {
      std::string text(at, 'a');
      text += "\r\n[END]\r\n";
      for (int i = 0; i < 3; ++i) text.append(line).append("\r\n");
      if (expectSkip(skip, text, "T[", std::string(variant.name) + " at " + std::to_string(at))) {
        ++given;
      }
    }
    EXPECT_GE(given, 100) << variant.name;
  }
}

}  // namespace
}  // namespace tarvik
