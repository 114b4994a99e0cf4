// The line scanner's loops for AVX2. This file alone is compiled for AVX2;
// the scanner calls it only where the processor has AVX2.
#include <immintrin.h>

#include "convert/line_scanner_steps.h"

namespace tarvik::line_steps {
namespace {

struct Avx2 {
  static constexpr ptrdiff_t kStep = 32;
  using Step = __m256i;

  static Step load(const char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  }
  static void store(char* to, Step step) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), step);
  }

  class Bits {
   public:
    explicit Bits(const char* triggers)
        : lastControl_(_mm256_set1_epi8('\x1a')),
          first_(_mm256_set1_epi8(triggers[0])),
          second_(_mm256_set1_epi8(triggers[1])) {}

    bool anyStop(Step step) const {
      const __m256i all = _mm256_or_si256(controls(step), marks(step));
      return _mm256_testz_si256(all, all) == 0;
    }
    StepBits bits(Step step) const {
      return {static_cast<uint32_t>(_mm256_movemask_epi8(controls(step))),
              static_cast<uint32_t>(_mm256_movemask_epi8(marks(step)))};
    }

   private:
    // All ones where a byte is at most 0x1A, as an unsigned number.
    __m256i controls(Step step) const {
      return _mm256_cmpeq_epi8(_mm256_min_epu8(step, lastControl_), step);
    }
    __m256i marks(Step step) const {
      return _mm256_or_si256(_mm256_cmpeq_epi8(step, first_), _mm256_cmpeq_epi8(step, second_));
    }

    __m256i lastControl_, first_, second_;
  };
};

constexpr Entry kEntry = Loops<Avx2>::entry();

}  // namespace

const Entry* const kAvx2Entry = &kEntry;

}  // namespace tarvik::line_steps
