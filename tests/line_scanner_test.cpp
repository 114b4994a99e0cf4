#include "convert/line_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>

#include "mapfilter/line_filter.h"
#include "tests/test_support.h"
#include "tests/vector_set_params.h"

namespace tarvik {
namespace {

// The fillers the scans below are made of: letters, and the digits and
// punctuation of coordinate lists, which the scan for the triggers inside
// objects passes over a whole step at a time.
constexpr std::string_view kFillers[] = {"abcdefghijklmnopqrstuvwxyz", "0123456789(),.-"};

// Each test runs with every vector set (tests/vector_set_params.h).
class LineScannerTest : public test::VectorSetTest {};
TARVIK_TEST_EVERY_VECTOR_SET(LineScannerTest);

// Every text length up to past two steps of the widest loop, with a
// line-end byte at every position or none, and a trigger at every position
// or none, so that the vector loops and the byte loop meet both at their
// first, middle and last lanes and at every tail length. The text is a
// buffer of exactly its length, so that a memory checker sees a read past
// it.
void scanEveryPosition(const LineScanner& scanner) {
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
          const std::string name = std::string(filler.substr(0, 3)) + "..., length " +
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

TEST_P(LineScannerTest, FindsTheEndAndTriggersBeforeItAtEveryPosition) {
  scanEveryPosition(LineScanner("T[", vectors()));
}

// Each byte value between fillers of either kind, for the filter's
// triggers outside objects and inside (one of them, '=', lies among the
// digits), for sets of fewer, and for sets of more triggers than the vector
// scan takes, one of them with triggers in every range of byte values.
TEST_P(LineScannerTest, KnowsOnlyItsBytes) {
  std::string scratch;
  LineFilter filter(RunOptions{}, scratch);
  const std::string outside(filter.triggers().bytes);
  filter.filterLine("[POI]\n");
  const std::string inside(filter.triggers().bytes);
  ASSERT_NE(outside, inside);
  for (const std::string& triggers :
       {outside, inside, std::string(), std::string("="), std::string("T[=;,xyz"),
        std::string(" @`\x80\xa0\xc0\xe0\xff\n")}) {
    {
      const LineScanner scanner(triggers, vectors());
      for (const char fill : {'a', '5'}) {
        for (int c = 0; c < 256; ++c) {
          const char byte = static_cast<char>(c);
          const std::string text = std::string(40, fill) + byte + std::string(40, fill);
          const LineScan scan = scanner.scan(text.data(), text.data() + text.size());
          const bool isEnd = kLineEndBytes.find(byte) != std::string_view::npos;
          const bool isTrigger = !isEnd && triggers.find(byte) != std::string::npos;
          const std::string name = triggers + " " + fill + " " + std::to_string(c);
          EXPECT_EQ(scan.length, isEnd ? 40 : text.size()) << name;
          EXPECT_EQ(scan.trigger, isTrigger || (!isEnd && triggers.find(fill) != std::string::npos))
              << name;
        }
      }
    }
  }
}

// plainLines() as its contract says it, a line at a time.
size_t expectedPlainLines(std::string_view text, std::string_view triggers, bool crLf) {
  size_t run = 0;
  for (;;) {
    const size_t lineFeed = text.find('\n', run);
    if (lineFeed == std::string_view::npos) return run;
    std::string_view line = text.substr(run, lineFeed - run);
    if (crLf) {
      if (line.empty() || line.back() != '\r') return run;
      line.remove_suffix(1);
    }
    for (const char c : line) {
      if (c == '\r' || c == '\x1a' || triggers.find(c) != std::string_view::npos) return run;
    }
    run = lineFeed + 1;
  }
}

// translatePlainLines() on `text`, whose run of plain LF lines is
// `expected` bytes long, into a room of exactly `room` bytes: it passes
// whole lines of the run, all of it where it says the run ended, and writes
// them with a CR before each LF.
void checkTranslation(const LineScanner& scanner, std::string_view text, size_t expected,
                      size_t room, const std::string& where) {
  if (!scanner.translatesPlainLines()) return;
  const std::unique_ptr<char[]> exact(new char[text.size()]);
  std::copy(text.begin(), text.end(), exact.get());
  const std::unique_ptr<char[]> out(new char[room]);
  const PlainCopy copied =
      scanner.translatePlainLines(exact.get(), exact.get() + text.size(), out.get(), room);
  ASSERT_LE(copied.in, expected) << where;
  if (copied.ended) {
    EXPECT_EQ(copied.in, expected) << where;
  }
  EXPECT_TRUE(copied.in == 0 || text[copied.in - 1] == '\n') << where << ", to " << copied.in;
  const std::string_view passed = text.substr(0, copied.in);
  ASSERT_LE(copied.out, room) << where;
  EXPECT_EQ(std::string_view(out.get(), copied.out), test::withCrLf(passed)) << where;
}

// Random texts over the bytes that matter, with lines of every length and
// the bytes that end a run seldom enough that runs cross several steps of
// the widest loop; ranges that start at many places within each text and
// end at a random place, mid-line or on a CR included, so that the steps
// meet the run's end and the range's at every lane; with both line ends,
// and with sets of no, one, two and more triggers.
TEST_P(LineScannerTest, PassesRunsOfPlainLines) {
  std::mt19937 random(27);
  for (const bool crLf : {false, true}) {
    const std::string_view rare = "aaaaaaaa555555,,,,((..==TT[\x1a\r";
    for (int round = 0; round < 400; ++round) {
      std::string text;
      const size_t length = random() % 400;
      while (text.size() < length) {
        const size_t lineLength = random() % 3 == 0 ? random() % 8 : random() % 150;
        for (size_t i = 0; i < lineLength; ++i) {
          // Most bytes plain; a few of those that end a run.
          // Half the texts only digits and punctuation, which the scan
          // for the triggers inside objects passes a whole step at a time.
          const std::string_view plain = round % 2 == 0 ? "a5,(." : "5,(.";
          text +=
              random() % 40 == 0 ? rare[random() % rare.size()] : plain[random() % plain.size()];
        }
        text += crLf && random() % 50 != 0 ? "\r\n" : "\n";
      }
      for (const std::string_view triggers : {"T[", "[=", "", "[", "T[=;,xyz"}) {
        {
          const LineScanner scanner(triggers, vectors());
          for (size_t start = 0; start <= text.size(); start += 1 + random() % 9) {
            const size_t stop = start + random() % (text.size() - start + 1);
            const std::string_view tail = std::string_view(text).substr(start, stop - start);
            const std::unique_ptr<char[]> exact(new char[tail.size()]);
            std::copy(tail.begin(), tail.end(), exact.get());
            const size_t expected = expectedPlainLines(tail, triggers, crLf);
            const std::string where = std::string(crLf ? "CR LF, " : "LF, ") +
                                      std::string(triggers) + ", round " + std::to_string(round) +
                                      ", from " + std::to_string(start) + " to " +
                                      std::to_string(stop);
            EXPECT_EQ(scanner.plainLines(exact.get(), exact.get() + tail.size(), crLf), expected)
                << where;
            if (!crLf) {
              checkTranslation(scanner, tail, expected, random() % (2 * tail.size() + 200), where);
            }
          }
        }
      }
    }
  }
}

// A lone CR as the last byte of a step, then a step of bytes in the plain
// range, then the LF: the line is no CR LF line, so no run of CR LF lines
// holds it, for steps of 32 bytes, as the sets take, and of 64, and an LF
// run ends at the CR. Full steps follow, so that the steps, not the bytes after
// them, meet the LF; with the triggers outside objects (letters plain) and
// inside (digits plain).
TEST_P(LineScannerTest, AStrayCarriageReturnAtAStepsEndEndsTheRun) {
  const struct {
    std::string_view triggers;
    char plain;
  } kinds[] = {{"[=", 'b'}, {"T[", '5'}};
  for (const auto& kind : kinds) {
    for (const size_t width : {size_t{32}, size_t{64}}) {
      for (const bool crLf : {false, true}) {
        const std::string end = crLf ? "\r\n" : "\n";
        std::string text =
            std::string(width - 1, 'a') + "\r" + std::string(width, kind.plain) + "\n";
        for (const char filler : {'c', 'd'}) {
          text += std::string(width, filler);
          text += end;
        }
        const LineScanner scanner(kind.triggers, vectors());
        const std::string where = std::string(kind.triggers) + ", step " + std::to_string(width) +
                                  (crLf ? ", CR LF" : ", LF");
        const std::unique_ptr<char[]> exact(new char[text.size()]);
        std::copy(text.begin(), text.end(), exact.get());
        EXPECT_EQ(scanner.plainLines(exact.get(), exact.get() + text.size(), crLf), 0u) << where;
        if (!crLf) checkTranslation(scanner, text, 0, 4 * text.size(), where);
      }
    }
  }
}

}  // namespace
}  // namespace tarvik
