#include "convert/line_scanner.h"

#include "convert/line_scanner_steps.h"

#if (defined(__x86_64__) || defined(_M_X64)) && defined(__GNUC__)
#include <emmintrin.h>
#define TARVIK_LINE_SCANNER_SSE2 1
#endif

namespace tarvik {
namespace line_steps {
namespace {

#if defined(TARVIK_LINE_SCANNER_SSE2)
struct Sse2 {
  static constexpr ptrdiff_t kStep = 16;
  using Step = __m128i;

  static Step load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
  static void store(char* to, Step step) { _mm_storeu_si128(reinterpret_cast<__m128i*>(to), step); }

  class Bits {
   public:
    explicit Bits(const char* triggers)
        : lastControl_(_mm_set1_epi8('\x1a')),
          first_(_mm_set1_epi8(triggers[0])),
          second_(_mm_set1_epi8(triggers[1])) {}

    bool anyStop(Step step) const {
      const __m128i all = _mm_or_si128(controls(step), marks(step));
      return _mm_movemask_epi8(all) != 0;
    }
    StepBits bits(Step step) const {
      return {static_cast<uint32_t>(_mm_movemask_epi8(controls(step))),
              static_cast<uint32_t>(_mm_movemask_epi8(marks(step)))};
    }

   private:
    // All ones where a byte is at most 0x1A, as an unsigned number.
    __m128i controls(Step step) const {
      return _mm_cmpeq_epi8(_mm_min_epu8(step, lastControl_), step);
    }
    __m128i marks(Step step) const {
      return _mm_or_si128(_mm_cmpeq_epi8(step, first_), _mm_cmpeq_epi8(step, second_));
    }

    __m128i lastControl_, first_, second_;
  };
};
constexpr Entry kSse2Entry = Loops<Sse2>::entry();
#else
// Without vectors: every line is scanned byte by byte on its own.
constexpr Entry kByteEntry = {
    [](const char* at, const char* limit, const char*, const uint8_t* classes) {
      return scanBytes<false>(at, limit, nullptr, false, classes);
    },
    [](const char* at, const char* limit, char* out, const char*, const uint8_t* classes) {
      return scanBytes<true>(at, limit, out, false, classes);
    },
};
#endif

// The entry points for this processor, chosen once.
const Entry& chosenEntry() {
#if defined(TARVIK_LINE_SCANNER_SSE2)
  static const Entry& chosen =
      (kAvx2Entry != nullptr && static_cast<bool>(__builtin_cpu_supports("avx2"))) ? *kAvx2Entry
                                                                                   : kSse2Entry;
  return chosen;
#else
  return kByteEntry;
#endif
}

}  // namespace

#if !defined(TARVIK_LINE_SCANNER_AVX2_BUILT)
const Entry* const kAvx2Entry = nullptr;
#endif

}  // namespace line_steps

LineScanner::LineScanner(std::string_view triggers) : entry_(&line_steps::chosenEntry()) {
  triggers_.fill('\n');
  for (size_t i = 0; i < triggers.size() && i < kMaxTriggers; ++i) {
    triggers_[i] = triggers[i];
    classes_[static_cast<unsigned char>(triggers[i])] = line_steps::kTriggerClass;
  }
  for (const char c : kLineEndBytes) {
    classes_[static_cast<unsigned char>(c)] = line_steps::kLineEndClass;
  }
}

LineScan LineScanner::scan(const char* begin, const char* limit) const {
  return entry_->scan(begin, limit, triggers_.data(), classes_.data());
}

LineScan LineScanner::scanCopying(const char* begin, const char* limit, char* out) const {
  return entry_->scanCopying(begin, limit, out, triggers_.data(), classes_.data());
}

}  // namespace tarvik
