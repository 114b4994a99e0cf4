#include "convert/text_writer.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#if (defined(__SSE2__) || defined(_M_X64)) && !defined(TARVIK_PORTABLE_SCANNER)
#include <emmintrin.h>
#define TARVIK_TEXT_WRITER_SSE2 1
#endif
#if defined(TARVIK_AVX512)
#include <immintrin.h>
#endif

namespace tarvik {
namespace {

#if defined(TARVIK_AVX512)
// Translates from *in while at least 64 bytes are left before `end` and
// [*out, outEnd) has room for 128, moving both on: 64 bytes a step, each
// half of 32 in one VPEXPANDB, which spreads the bytes over the places a
// mask marks and puts a CR in each other place. The mask comes from the
// half's LF bits: PDEP puts each at the even place before its byte's odd
// place in a mask of 64 places, which with every odd place marked holds
// the places of the half's output; PEXT of the odd places from it marks
// the input bytes' places among those.
__attribute__((target("avx512f,avx512bw,avx512vbmi2,bmi2"))) void translateWide(
    const char** in, const char* end, char** out, const char* outEnd) {
  constexpr uint64_t kOdd = 0xAAAAAAAAAAAAAAAA;
  constexpr uint64_t kEven = 0x5555555555555555;
  const __m512i lineFeeds = _mm512_set1_epi8('\n');
  const __m512i carriageReturns = _mm512_set1_epi8('\r');
  const char* from = *in;
  char* to = *out;
  while (end - from >= 64 && outEnd - to >= 128) {
    const __m512i low = _mm512_loadu_si512(from);
    const uint64_t found = _mm512_cmpeq_epi8_mask(low, lineFeeds);
    const __m512i halves[2] = {
        low,
        _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32)))};
    for (const int half : {0, 1}) {
      const uint64_t halfFound = half == 0 ? found & 0xFFFFFFFF : found >> 32;
      const uint64_t places = _pext_u64(kOdd, kOdd | _pdep_u64(halfFound, kEven));
      _mm512_storeu_si512(to, _mm512_mask_expand_epi8(carriageReturns, places, halves[half]));
      to += 32 + std::popcount(halfFound);
    }
    from += 64;
  }
  *in = from;
  *out = to;
}
#endif

}  // namespace

TextWriter::TextWriter(size_t capacity, VectorSet vectors)
    : buffer_(std::max<size_t>(capacity, 1)), vectors_(supportedVectorSet(vectors)) {}

TextWriter::TextWriter(ByteSink& sink, size_t capacity, VectorSet vectors)
    : TextWriter(capacity, vectors) {
  start(sink);
}

void TextWriter::start(ByteSink& sink) {
  sink_ = &sink;
  used_ = 0;
  failed_ = false;
}

bool TextWriter::writeLong(std::string_view text) {
  const char* in = text.data();
  const char* const end = in + text.size();
  while (in < end && !failed_) {
    in = translateInSteps(in, end);
    if (in == end) break;
    // The next line alone, where too few bytes are left for a vector step
    // or too little room: handed over across the buffer's end if need be,
    // after which the vector steps go on.
    const auto size = static_cast<size_t>(end - in);
    const auto* const lineFeed = static_cast<const char*>(std::memchr(in, '\n', size));
    const size_t length = lineFeed == nullptr ? size : static_cast<size_t>(lineFeed - in);
    copy(in, length);
    if (lineFeed == nullptr) break;
    copy("\r\n", 2);
    in += length + 1;
  }
  return !failed_;
}

const char* TextWriter::translateInSteps(const char* in, const char* end) {
  char* const buffer = buffer_.data();
  const size_t capacity = buffer_.size();
#if defined(TARVIK_AVX512)
  if (vectors_ == VectorSet::kAvx512) {
    char* out = buffer + used_;
    translateWide(&in, end, &out, buffer + capacity);
    used_ = static_cast<size_t>(out - buffer);
  }
#endif
#if defined(TARVIK_TEXT_WRITER_SSE2)
  // 32 bytes a step, stored as they are; then for each LF among them, a CR
  // in its place and the 32 bytes from the LF on again, one byte further.
  // A step reads up to 63 bytes and stores up to 95.
  const __m128i lineFeeds = _mm_set1_epi8('\n');
  const auto load = [](const char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  };
  const auto store = [](char* at, __m128i bytes) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes);
  };
  while (end - in >= 63 && capacity - used_ >= 95) {
    char* const out = buffer + used_;
    const __m128i low = load(in);
    const __m128i high = load(in + 16);
    store(out, low);
    store(out + 16, high);
    auto found = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, lineFeeds))) |
                 static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, lineFeeds))) << 16;
    size_t added = 0;
    while (found != 0) {
      const auto at = static_cast<size_t>(std::countr_zero(found));
      found &= found - 1;
      out[at + added] = '\r';
      ++added;
      store(out + at + added, load(in + at));
      store(out + at + added + 16, load(in + at + 16));
    }
    in += 32;
    used_ += 32 + added;
  }
#else
  static_cast<void>(buffer);
  static_cast<void>(capacity);
  static_cast<void>(end);
#endif
  return in;
}

bool TextWriter::copy(const char* data, size_t size) {
  while (size > 0 && !failed_) {
    const size_t room = std::min(size, buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, data, room);
    used_ += room;
    data += room;
    size -= room;
    if (used_ == buffer_.size()) handOver();
  }
  return !failed_;
}

void TextWriter::handOver() {
  assert(sink_ != nullptr && used_ <= buffer_.size());
  if (!failed_ && used_ > 0 && !sink_->write(buffer_.data(), used_)) failed_ = true;
  used_ = 0;
}

bool TextWriter::flush() {
  handOver();
  return !failed_;
}

}  // namespace tarvik
