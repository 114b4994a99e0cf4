#include "convert/vector_set.h"

#include <cstddef>  // defines __GLIBC__ where the C library is glibc

#if defined(TARVIK_AVX512) && defined(__GLIBC__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define TARVIK_VECTOR_SET_GLIBC 1
#endif

namespace tarvik {

VectorSet bestVectorSet() {
#if defined(TARVIK_VECTOR_SET_GLIBC)
  // What the C library found at start: "active" features are those that
  // both the processor and the system (which must save the registers)
  // support. Asking the processor again would cost a trap to the
  // hypervisor for each question in a virtual machine.
  static const bool avx512 = CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512BW) &&
                             CPU_FEATURE_ACTIVE(AVX512_VBMI2) && CPU_FEATURE_ACTIVE(BMI2);
  return avx512 ? VectorSet::kAvx512 : VectorSet::kBaseline;
#elif defined(TARVIK_AVX512)
  // The compiler's run-time library reads CPUID, and XCR0 for what the
  // system saves; __builtin_cpu_init makes it ready, should this run before
  // the library's own initialisation.
  static const bool avx512 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2");
  }();
  return avx512 ? VectorSet::kAvx512 : VectorSet::kBaseline;
#else
  return VectorSet::kBaseline;
#endif
}

}  // namespace tarvik
