#include "convert/vector_set.h"

namespace tarvik {

VectorSet bestVectorSet() {
#if defined(TARVIK_AVX512)
  // The compiler's run-time library reads CPUID, and XCR0 for what the
  // system saves; __builtin_cpu_init makes it ready, should this run before
  // the library's own initialisation.
  static const VectorSet best = [] {
    __builtin_cpu_init();
    const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                        __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2");
    return avx512 ? VectorSet::kAvx512 : VectorSet::kBaseline;
  }();
  return best;
#else
  return VectorSet::kBaseline;
#endif
}

}  // namespace tarvik
