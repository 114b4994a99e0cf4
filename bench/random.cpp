#include "bench/random.h"

namespace tarvik::bench {

uint32_t valueAt(std::span<const Quantile> table, uint32_t level) {
  size_t i = 1;
  while (i + 1 < table.size() && table[i].level <= level) ++i;
  const Quantile& low = table[i - 1];
  const Quantile& high = table[i];
  // Rounded to the nearest value, in 64 bits: values up to 2^32 times
  // levels up to 10^6.
  const uint64_t span = high.level - low.level;
  const uint64_t rise = static_cast<uint64_t>(high.value - low.value) * (level - low.level);
  return low.value + static_cast<uint32_t>(span == 0 ? 0 : (rise + span / 2) / span);
}

uint32_t pick(Random& random, std::span<const Outcome> table) {
  const uint32_t at = random.below(1000000);
  for (const Outcome& outcome : table) {
    if (at < outcome.upTo) return outcome.value;
  }
  return table.back().value;
}

}  // namespace tarvik::bench
