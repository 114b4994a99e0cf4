// The line scanner's vector loops, written once over a vector type and
// compiled once for each instruction set (line_scanner.cpp for SSE2,
// line_scanner_avx2.cpp for AVX2), so that the compiler can inline every
// step. Only the line scanner includes this.
#ifndef TARVIK_CONVERT_LINE_SCANNER_STEPS_H_
#define TARVIK_CONVERT_LINE_SCANNER_STEPS_H_

#include <bit>
#include <cstddef>
#include <cstdint>

#include "convert/line_scanner.h"

namespace tarvik::line_steps {

// For each byte value: 0 for plain, 1 for a line end, 2 for a trigger.
inline constexpr uint8_t kLineEndClass = 1;
inline constexpr uint8_t kTriggerClass = 2;

// The entry points for one instruction set; `triggers` holds the two
// trigger bytes, `classes` the class of every byte value.
struct Entry {
  LineScan (*scan)(const char* at, const char* limit, const char* triggers, const uint8_t* classes);
  LineScan (*scanCopying)(const char* at, const char* limit, char* out, const char* triggers,
                          const uint8_t* classes);
};

// The bytes from `at` on, one at a time.
template <bool kCopy>
inline LineScan scanBytes(const char* at, const char* limit, char* out, bool trigger,
                          const uint8_t* classes) {
  for (; at < limit; ++at) {
    const uint8_t byteClass = classes[static_cast<unsigned char>(*at)];
    if (byteClass == kLineEndClass) break;
    trigger = trigger || byteClass == kTriggerClass;
    if constexpr (kCopy) *out++ = *at;
  }
  return {at, trigger};
}

// Bits below `count` (0 to 31).
inline uint32_t bitsBelow(int count) {
  return (uint32_t{1} << count) - 1;
}

// One bit per byte of a step for the control bytes up to 0x1A (the line-end
// bytes among them) and for the triggers.
struct StepBits {
  uint32_t ends;
  uint32_t marks;
};

// `Vector` provides kStep (16 or 32), a Step of that many bytes with
// load(at) and store(to, step), and Bits(triggers) whose anyStop(step) tells
// whether a step holds a control byte up to 0x1A or a trigger and whose
// bits(step) gives their StepBits. The line-end bytes are all control bytes
// up to 0x1A, so one unsigned compare finds them and the rare other control
// byte is passed over after a look-up.
template <class Vector>
struct Loops {
  static constexpr ptrdiff_t kStep = Vector::kStep;

  template <bool kCopy>
  static LineScan scan(const char* at, const char* limit, char* out, const char* triggers,
                       const uint8_t* classes) {
    const typename Vector::Bits vector(triggers);
    bool trigger = false;
    for (; limit - at >= kStep; at += kStep) {
      const typename Vector::Step step = Vector::load(at);
      if constexpr (kCopy) {
        Vector::store(out, step);
        out += kStep;
      }
      if (!vector.anyStop(step)) continue;
      StepBits bits = vector.bits(step);
      while (bits.ends != 0) {
        const int end = std::countr_zero(bits.ends);
        if (classes[static_cast<unsigned char>(at[end])] == kLineEndClass) {
          return {at + end, trigger || (bits.marks & bitsBelow(end)) != 0};
        }
        bits.ends &= bits.ends - 1;  // a control byte that ends no line, a tab say
      }
      trigger = trigger || bits.marks != 0;
    }
    return scanBytes<kCopy>(at, limit, out, trigger, classes);
  }

  static constexpr Entry entry() {
    return {[](const char* at, const char* limit, const char* triggers, const uint8_t* classes) {
              return scan<false>(at, limit, nullptr, triggers, classes);
            },
            [](const char* at, const char* limit, char* out, const char* triggers,
               const uint8_t* classes) { return scan<true>(at, limit, out, triggers, classes); }};
  }
};

// The AVX2 entry points (line_scanner_avx2.cpp); null where not built.
extern const Entry* const kAvx2Entry;

}  // namespace tarvik::line_steps

#endif  // TARVIK_CONVERT_LINE_SCANNER_STEPS_H_
