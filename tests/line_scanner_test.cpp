#include "convert/line_scanner.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik {
namespace {

// Every text length up to past two vector steps, with a line-end byte at
// every position or none, and a trigger at every position or none, so that
// the vector loops and the byte loop meet both at their first, middle and
// last lanes and at every tail length. The copying scan must also copy
// exactly the bytes before the end.
TEST(LineScannerTest, FindsTheEndAndTriggersBeforeItAtEveryPosition) {
  const LineScanner scanner("T[");
  const std::string_view ends = kLineEndBytes;
  for (size_t length = 0; length <= 70; ++length) {
    for (size_t end = 0; end <= length; ++end) {
      for (size_t trigger = 0; trigger <= length; trigger += (length < 40 ? 1 : 7)) {
        std::string text(length, 'a');
        for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
        if (trigger < length) text[trigger] = trigger % 2 == 0 ? 'T' : '[';
        if (end < length) text[end] = ends[end % ends.size()];
        if (end + 1 < length) text[length - 1] = '\n';  // a later end must not win
        const size_t expectedEnd =
            end < length ? end : (length > 0 && text[length - 1] == '\n' ? length - 1 : length);
        const bool expectedTrigger = trigger < expectedEnd;
        const char* const begin = text.data();
        const std::string name = "length " + std::to_string(length) + ", end " +
                                 std::to_string(end) + ", trigger " + std::to_string(trigger);

        const LineScan scan = scanner.scan(begin, begin + length);
        EXPECT_EQ(static_cast<size_t>(scan.end - begin), expectedEnd) << name;
        EXPECT_EQ(scan.trigger, expectedTrigger) << name;

        std::string copy(length, '#');
        const LineScan copied = scanner.scanCopying(begin, begin + length, copy.data());
        EXPECT_EQ(static_cast<size_t>(copied.end - begin), expectedEnd) << "copying, " << name;
        EXPECT_EQ(copied.trigger, expectedTrigger) << "copying, " << name;
        EXPECT_EQ(copy.substr(0, expectedEnd), text.substr(0, expectedEnd)) << "copying, " << name;
      }
    }
  }
}

TEST(LineScannerTest, KnowsOnlyItsBytes) {
  const LineScanner scanner("[=");
  for (int c = 0; c < 256; ++c) {
    const char byte = static_cast<char>(c);
    const std::string text = std::string(40, 'a') + byte + std::string(40, 'a');
    const LineScan scan = scanner.scan(text.data(), text.data() + text.size());
    const bool isEnd = kLineEndBytes.find(byte) != std::string_view::npos;
    EXPECT_EQ(scan.end, text.data() + (isEnd ? 40 : text.size())) << c;
    EXPECT_EQ(scan.trigger, byte == '[' || byte == '=') << c;
  }
}

}  // namespace
}  // namespace tarvik
