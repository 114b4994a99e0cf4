// The benchmark maps' source of chance: a fixed 64-bit linear congruential
// generator, so that a map's bytes depend on nothing but its size and options
// (not on the compiler, the standard library or the machine), and two ways
// of drawing from measured distributions.
#ifndef TARVIK_BENCH_RANDOM_H_
#define TARVIK_BENCH_RANDOM_H_

#include <cstdint>
#include <span>

namespace tarvik::bench {

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}

  // The next 31 bits of the sequence.
  uint32_t next() {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return static_cast<uint32_t>(state_ >> 33);
  }
  // A number in [0, bound); REQUIRES: bound > 0.
  uint32_t below(uint32_t bound) { return next() % bound; }
  // True with a chance of `millionths` in a million.
  bool chance(uint32_t millionths) { return below(1000000) < millionths; }

 private:
  uint64_t state_;
};

// One point of a distribution given by its values at rising percentiles:
// `value` at `level` millionths (0 to 1,000,000).
struct Quantile {
  uint32_t level;
  uint32_t value;
};

// The value of `table` at `level` millionths, by linear interpolation
// between its points, rounded. REQUIRES: at least two points, the first at
// level 0, the last at 1,000,000, levels rising, values not falling;
// `level` below 1,000,000.
uint32_t valueAt(std::span<const Quantile> table, uint32_t level);

// A value drawn from `table` at a random level, so that the draws have the
// table's percentiles.
inline uint32_t draw(Random& random, std::span<const Quantile> table) {
  return valueAt(table, random.below(1000000));
}

// Levels spread evenly over [0, 1,000,000) in an order with no pattern
// that matters here (steps of the golden ratio, which visit every level once
// in a million steps). Values taken at these levels have a table's
// percentiles to within a few in a million after any number of draws, so
// that even a value of the top thousandth comes in its share in a small map.
class EvenLevels {
 public:
  explicit EvenLevels(uint32_t start) : level_(start % 1000000) {}
  uint32_t next() {
    level_ = (level_ + 618033) % 1000000;
    return level_;
  }

 private:
  uint32_t level_;
};

// One outcome of a discrete distribution: `value` for draws below `upTo`
// millionths and at or above the previous outcome's `upTo`.
struct Outcome {
  uint32_t upTo;
  uint32_t value;
};

// A value drawn from `table`. REQUIRES: `upTo` rising, the last 1,000,000.
uint32_t pick(Random& random, std::span<const Outcome> table);

}  // namespace tarvik::bench

#endif  // TARVIK_BENCH_RANDOM_H_
