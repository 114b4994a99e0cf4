/*
 * Checks the conversion between UTF-16 and WTF-8, the choice of bytes for redirected output, and a
 * sink that takes bytes in arbitrary pieces and hands on UTF-16. The conversion tests run tables
 * of cases, with well-formed text in one and broken bytes in another. The sink tests build on
 * them: text goes to bytes, the bytes are written in pieces, and a collecting subclass keeps what
 * arrives for comparison. Failures print the case name or cut position, and UTF-16 is mostly
 * compared as hexadecimal so that unpaired surrogates stay readable.
 */
#include "platform/wide_text.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/wide_text_sink.h"

namespace tarvik {
namespace {

// UTF-16 code units in hexadecimal, for messages that name a case.
std::string hexUnits(std::u16string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (char16_t c : text) {
    if (!out.empty()) out.push_back(' ');
    // Shifts of 12, 8, 4 and 0 give four digits for every unit, leading zeros included: 0x00C4
    // becomes "00C4".
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kDigits[(c >> shift) & 0xF]);
  }
  return out;
}

// Each case is checked in both directions, so the two strings must be exact inverses. Bytes that
// decode to replacement characters can't go here, as they would not convert back.
struct RoundTrip {
  const char* name;
  std::u16string utf16;
  std::string wtf8;
};

TEST(WideTextTest, ConvertsBothWays) {
  const RoundTrip cases[] = {
      {"empty", u"", ""},
      {"ASCII", u"roads.mp", "roads.mp"},
      {"NUL", std::u16string(1, u'\0'), std::string(1, '\0')},
      {"two-byte letters", u"\u00c4\u00f6.mp", "\xC3\x84\xC3\xB6.mp"},
      {"Polish", u"\u0141\u00f3d\u017a.mp",
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBA.mp"},
      {"Cyrillic", u"\u043a\u0430\u0440\u0442\u0430", "\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0"},
      {"three-byte ideographs", u"\u6771\u4eac map", "\xE6\x9D\xB1\xE4\xBA\xAC map"},
      {"the last one-byte, first two-byte", u"\u007f\u0080", "\x7F\xC2\x80"},
      {"the last two-byte, first three-byte", u"\u07ff\u0800", "\xDF\xBF\xE0\xA0\x80"},
      {"the last character below the surrogates", u"\ud7ff", "\xED\x9F\xBF"},
      {"the first character above the surrogates", u"\ue000", "\xEE\x80\x80"},
      {"the last three-byte", u"\uffff", "\xEF\xBF\xBF"},
      {"a four-byte character (pair D834 DD1E)", u"\U0001D11E", "\xF0\x9D\x84\x9E"},
      {"the first four-byte", u"\U00010000", "\xF0\x90\x80\x80"},
      {"the last character", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {"four-byte characters in a name", u"a\U0001F5FA\U0001F5FA.mp",
       "a\xF0\x9F\x97\xBA\xF0\x9F\x97\xBA.mp"},
      {"a lone lead surrogate", std::u16string{u'a', 0xD800, u'b'},
       "a\xED\xA0\x80"
       "b"},
      {"a lone trail surrogate", std::u16string{0xDFFF}, "\xED\xBF\xBF"},
      {"a lead surrogate at the end", std::u16string{u'x', 0xDBFF}, "x\xED\xAF\xBF"},
      {"a trail before a lead is no pair", std::u16string{0xDC00, 0xD800},
       "\xED\xB0\x80\xED\xA0\x80"},
      {"two lead surrogates, then a pair", std::u16string{0xD800, 0xD834, 0xDD1E},
       "\xED\xA0\x80\xF0\x9D\x84\x9E"},
  };
  for (const RoundTrip& c : cases) {
    EXPECT_EQ(wtf8FromUtf16(c.utf16), c.wtf8) << c.name;
    EXPECT_EQ(hexUnits(utf16FromWtf8(c.wtf8)), hexUnits(c.utf16)) << c.name;
  }
}

TEST(WideTextTest, DecodesBrokenBytesAsReplacementCharacters) {
  // The number of U+FFFD matters. A valid start that is merely cut short gives one for the whole
  // piece, so E6 9D gives one. A byte ruled out by its predecessor counts separately: E0 can't be
  // followed by 80, so E0 80 AF gives three. In the last case ED A0 B4 is D834 and ED B4 9E is
  // DD1E, which together form U+1D11E.
  const struct {
    const char* name;
    std::string bytes;
    std::u16string utf16;
  } cases[] = {
      {"a stray continuation byte",
       "a\x80"
       "b",
       u"a\ufffdb"},
      {"a sequence cut short at the end", "a\xE6\x9D", u"a\ufffd"},
      {"a sequence cut short by ASCII",
       "\xE6\x9D"
       "b",
       u"\ufffdb"},
      {"an overlong two-byte form", "\xC0\xAF", u"\ufffd\ufffd"},
      {"an overlong three-byte form", "\xE0\x80\xAF", u"\ufffd\ufffd\ufffd"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},
      {"a byte that starts nothing", "\xFF", u"\ufffd"},
      {"surrogate halves written apart join into their pair", "\xED\xA0\xB4\xED\xB4\x9E",
       u"\U0001D11E"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hexUnits(utf16FromWtf8(c.bytes)), hexUnits(c.utf16)) << c.name;
  }
}

TEST(WideTextTest, HoldsBackOnlyACharacterStillToBeCompleted) {
  const struct {
    const char* name;
    std::string bytes;
    // Length of the prefix that can be converted now; the bytes after it wait for more input. For
    // "a" E6 9D it is 1, as one more byte could finish the character. For "a" E0 80 it is 3, since
    // no further byte could make that valid and waiting would be pointless. ED A0 is held because
    // WTF-8 permits surrogates.
    size_t complete;
  } cases[] = {
      {"empty", "", 0},
      {"ASCII", "abc", 3},
      {"ends with a whole two-byte character", "a\xC3\x84", 3},
      {"ends with the first of two bytes", "a\xC3", 1},
      {"ends with one of three bytes", "a\xE6", 1},
      {"ends with two of three bytes", "a\xE6\x9D", 1},
      {"ends with a whole three-byte character", "a\xE6\x9D\xB1", 4},
      {"ends with three of four bytes", "a\xF0\x9D\x84", 1},
      {"ends with a whole four-byte character", "\xF0\x9D\x84\x9E", 4},
      {"only the start of a character", "\xF0", 0},
      {"ends with a surrogate's first two bytes", "\xED\xA0", 0},
      {"a stray continuation byte is not held", "a\x80", 2},
      {"nor a byte that starts nothing", "a\xFF", 2},
      {"nor a start whose next byte rules it out", "a\xE0\x80", 3},
      {"nor too many continuation bytes", "\xC3\x84\x84", 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(completeWtf8Prefix(c.bytes), c.complete) << c.name;
  }
}

// A code page of a few characters, one of them two bytes long, as a
// double-byte code page has them.
std::optional<std::string> fakeCodePage(std::u16string_view text) {
  static const std::map<char16_t, std::string> kTable = {
      {u'\u00c4', "\xC4"}, {u'\u00f6', "\xF6"}, {u'\u00f3', "\xF3"}, {u'\u6771', "\x93\x8C"}};
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    const auto found = kTable.find(c);
    // One unit without an entry abandons the whole conversion, and the partial output is dropped.
    // Surrogates have no entry, so they end here too.
    if (found == kTable.end()) return std::nullopt;
    out += found->second;
  }
  return out;
}

// The converter is passed in, so the results don't depend on the code page of the machine running
// the test. In the mixed case U+00F3 would fit as F3, yet C3 B3 is expected because U+0141 does
// not fit: one output never mixes encodings.
TEST(WideTextTest, RedirectedOutputIsInTheCodePageWhenAllOfItFits) {
  const struct {
    const char* name;
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {"empty", u"", ""},
      {"ASCII", u"Open input file:  roads.mp\r\n", "Open input file:  roads.mp\r\n"},
      {"fits the code page", u"Open input file:  \u00c4\u00f6.mp\r\n",
       "Open input file:  \xC4\xF6.mp\r\n"},
      {"fits as two bytes a character", u"\u6771 map.mp", "\x93\x8C map.mp"},
      {"does not fit: UTF-8", u"\u043a\u0430.mp", "\xD0\xBA\xD0\xB0.mp"},
      {"one character that does not fit sends all as UTF-8", u"\u00f3\u0141.mp",
       "\xC3\xB3\xC5\x81.mp"},
      {"an unpaired surrogate does not fit: WTF-8", std::u16string{u'a', 0xD800}, "a\xED\xA0\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(redirectedOutputBytes(c.text, fakeCodePage), c.bytes) << c.name;
  }
}

// Collects what a WideTextSink hands on, one entry per call.
class CollectingSink final : public WideTextSink {
 public:
  std::vector<std::u16string> texts;

 protected:
  bool writeText(std::u16string_view text) override {
    // Makes an owned copy, as the view need not stay valid after the call.
    texts.emplace_back(text);
    return true;
  }
};

TEST(WideTextSinkTest, NeverSplitsACharacterWhereverTheWritesAreCut) {
  const std::u16string text = u"Open: \u00c4\u0141\u6771\U0001D11E.mp\r\n";
  const std::string bytes = wtf8FromUtf16(text);
  // Tries every pair of cut points, both ends included, so some of the three writes are empty and
  // others stop inside a character.
  for (size_t first = 0; first <= bytes.size(); ++first) {
    for (size_t second = first; second <= bytes.size(); ++second) {
      // A new sink for each pair keeps bytes held from one run out of the next.
      CollectingSink sink;
      ASSERT_TRUE(sink.write(bytes.data(), first));
      ASSERT_TRUE(sink.write(bytes.data() + first, second - first));
      ASSERT_TRUE(sink.write(bytes.data() + second, bytes.size() - second));
      std::u16string joined;
      for (const std::u16string& part : sink.texts) {
        // Each part is whole characters: it converts back to bytes that
        // are a piece of the original.
        EXPECT_FALSE(part.empty()) << "cut at " << first << ", " << second;
        // A character split between calls would show here: half of the pair D834 DD1E converts to
        // ED A0 B4, which does not occur in the original bytes.
        EXPECT_NE(bytes.find(wtf8FromUtf16(part)), std::string::npos)
            << "cut at " << first << ", " << second << ": " << hexUnits(part);
        joined += part;
      }
      // Finds lost, repeated or reordered text, which the check on single parts would let through.
      EXPECT_EQ(hexUnits(joined), hexUnits(text)) << "cut at " << first << ", " << second;
    }
  }
}

TEST(WideTextSinkTest, ByteByByteEachCharacterArrivesWhenItsLastByteDoes) {
  const std::string bytes = "a\xC3\x84\xF0\x9D\x84\x9E";
  CollectingSink sink;
  // Seven one-byte writes should cause just three calls, after bytes 1, 3 and 7.
  for (char byte : bytes) ASSERT_TRUE(sink.write(&byte, 1));
  const std::vector<std::u16string> expected = {u"a", u"\u00c4", u"\U0001D11E"};
  // Must stop the test on a mismatch, because the loop below indexes both vectors by the expected
  // size.
  ASSERT_EQ(sink.texts.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(hexUnits(sink.texts[i]), hexUnits(expected[i])) << "character " << i;
  }
}

}  // namespace
}  // namespace tarvik
