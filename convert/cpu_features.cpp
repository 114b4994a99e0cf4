/*
 * Asks the processor about AVX2 once and keeps the answer.
 */
#include "convert/cpu_features.h"

namespace tarvik {

bool hasAvx2() {
#if defined(__GNUC__) && defined(__x86_64__)
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

}  // namespace tarvik
