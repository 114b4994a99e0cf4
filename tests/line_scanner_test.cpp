#include "convert/line_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "mapfilter/line_filter.h"

namespace tarvik {
namespace {

// The fillers the scans below are made of: letters, and the digits and
// punctuation of coordinate lists, which the scan for the triggers inside
// objects passes over a whole step at a time.
constexpr std::string_view kFillers[] = {"abcdefghijklmnopqrstuvwxyz", "0123456789(),.-"};

// Each test runs with the baseline loops and with the widest ones this
// processor has (the same, on one without AVX-512).
constexpr VectorSet kVectorSets[] = {VectorSet::kBaseline, VectorSet::kAvx512};

std::string nameOf(VectorSet vectors) {
  return supportedVectorSet(vectors) == VectorSet::kAvx512 ? "AVX-512: " : "baseline: ";
}

// Every text length up to past two steps of the widest loop, with a
// line-end byte at every position or none, and a trigger at every position
// or none, so that the vector loops and the byte loop meet both at their
// first, middle and last lanes and at every tail length. The text is a
// buffer of exactly its length, so that a memory checker sees a read past
// it.
void scanEveryPosition(const LineScanner& scanner, const std::string& scannerName) {
  const std::string_view ends = kLineEndBytes;
  for (const std::string_view filler : kFillers) {
    for (size_t length = 0; length <= 140; ++length) {
      for (size_t end = 0; end <= length; ++end) {
        for (size_t trigger = 0; trigger <= length; trigger += (length < 40 ? 1 : 5)) {
          std::string text(length, 'a');
          for (size_t i = 0; i < length; ++i) text[i] = filler[i % filler.size()];
          if (trigger < length) text[trigger] = trigger % 2 == 0 ? 'T' : '[';
          if (end < length) text[end] = ends[end % ends.size()];
          if (end + 1 < length) text[length - 1] = '\n';  // a later end must not win
          const size_t expectedEnd =
              end < length ? end : (length > 0 && text[length - 1] == '\n' ? length - 1 : length);
          const bool expectedTrigger = trigger < expectedEnd;
          const std::unique_ptr<char[]> exact(new char[length]);
          std::copy(text.begin(), text.end(), exact.get());
          const char* const begin = exact.get();
          const std::string name = scannerName + std::string(filler.substr(0, 3)) + "..., length " +
                                   std::to_string(length) + ", end " + std::to_string(end) +
                                   ", trigger " + std::to_string(trigger);

          const LineScan scan = scanner.scan(begin, begin + length);
          EXPECT_EQ(scan.length, expectedEnd) << name;
          EXPECT_EQ(scan.trigger, expectedTrigger) << name;
        }
      }
    }
  }
}

TEST(LineScannerTest, FindsTheEndAndTriggersBeforeItAtEveryPosition) {
  for (const VectorSet vectors : kVectorSets) {
    const LineScanner scanner("T[", vectors);
    scanEveryPosition(scanner, nameOf(vectors));
  }
}

// Each byte value between fillers of either kind, for the filter's
// triggers outside objects and inside (one of them, '=', lies among the
// digits), for sets of fewer, and for sets of more triggers than the vector
// scan takes, one of them with triggers in every range of byte values.
TEST(LineScannerTest, KnowsOnlyItsBytes) {
  std::string scratch;
  LineFilter filter(RunOptions{}, scratch);
  const std::string outside(filter.triggers().bytes);
  filter.filterLine("[POI]\n");
  const std::string inside(filter.triggers().bytes);
  ASSERT_NE(outside, inside);
  for (const std::string& triggers :
       {outside, inside, std::string(), std::string("="), std::string("T[=;,xyz"),
        std::string(" @`\x80\xa0\xc0\xe0\xff\n")}) {
    for (const VectorSet vectors : kVectorSets) {
      const LineScanner scanner(triggers, vectors);
      for (const char fill : {'a', '5'}) {
        for (int c = 0; c < 256; ++c) {
          const char byte = static_cast<char>(c);
          const std::string text = std::string(40, fill) + byte + std::string(40, fill);
          const LineScan scan = scanner.scan(text.data(), text.data() + text.size());
          const bool isEnd = kLineEndBytes.find(byte) != std::string_view::npos;
          const bool isTrigger = !isEnd && triggers.find(byte) != std::string::npos;
          const std::string name =
              nameOf(vectors) + triggers + " " + fill + " " + std::to_string(c);
          EXPECT_EQ(scan.length, isEnd ? 40 : text.size()) << name;
          EXPECT_EQ(scan.trigger, isTrigger || (!isEnd && triggers.find(fill) != std::string::npos))
              << name;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tarvik
