#include "platform/plain_lines.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/plain_lines_scan.h"

namespace tarvik {
namespace {

using SkipFunction = std::function<const char*(const char*, const char*)>;

// The rule read straight: walk line by line while each line ends in CR LF
// within the range, holds no other CR, LF or stop byte, and has its CR fewer
// than 65,535 bytes after its start.
size_t modelSkip(std::string_view text, std::string_view stops) {
  size_t lineStart = 0;
  for (;;) {
    size_t at = lineStart;
    while (at < text.size() && text[at] != '\r' && text[at] != '\n' && text[at] != '\x1a' &&
           stops.find(text[at]) == std::string_view::npos) {
      ++at;
    }
    const bool plain =
        at + 1 < text.size() && text[at] == '\r' && text[at + 1] == '\n' && at - lineStart < 65535;
    if (!plain) return lineStart;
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
  const auto withStops = [](const char* (*skip)(const char*, const char*, const char*)) {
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

void expectSkip(const SkipFunction& skip, const std::string& text, std::string_view stops,
                const std::string& what) {
  const size_t got =
      static_cast<size_t>(skip(text.data(), text.data() + text.size()) - text.data());
  EXPECT_EQ(got, modelSkip(text, stops)) << what;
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
      // One spot of trouble, or none, somewhere in the text.
      if (!text.empty() && random() % 4 != 0) {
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

}  // namespace
}  // namespace tarvik
