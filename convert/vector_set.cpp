#include "convert/vector_set.h"

#if defined(TARVIK_AVX512)
#include <cpuid.h>

#include <cstdint>
#endif

namespace tarvik {
namespace {

#if defined(TARVIK_AVX512)
// Asks the processor with three CPUID instructions, once, when first asked:
// in a virtual machine each is a trap to the hypervisor, and the compiler's
// __builtin_cpu_supports would link a constructor that asks many more at
// every start.
bool hasAvx512() {
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid(1, eax, ebx, ecx, edx);
  constexpr unsigned kOsSaves = 1u << 27;  // OSXSAVE: XGETBV may be used
  if ((ecx & kOsSaves) == 0) return false;
  // The system must save the SSE and AVX registers, the mask registers, the
  // upper halves of ZMM0 to ZMM15 and the whole of ZMM16 to ZMM31.
  uint32_t saved = 0;
  uint32_t savedHigh = 0;
  __asm__("xgetbv" : "=a"(saved), "=d"(savedHigh) : "c"(0));
  constexpr uint32_t kAvx512State = 0xE6;
  if ((saved & kAvx512State) != kAvx512State) return false;
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  constexpr unsigned kAvx512F = 1u << 16;
  constexpr unsigned kAvx512Bw = 1u << 30;
  constexpr unsigned kBmi2 = 1u << 8;
  constexpr unsigned kAvx512Vbmi2 = 1u << 6;  // in ECX
  return (ebx & (kAvx512F | kAvx512Bw | kBmi2)) == (kAvx512F | kAvx512Bw | kBmi2) &&
         (ecx & kAvx512Vbmi2) != 0;
}
#endif

}  // namespace

VectorSet bestVectorSet() {
#if defined(TARVIK_AVX512)
  static const VectorSet best = hasAvx512() ? VectorSet::kAvx512 : VectorSet::kBaseline;
  return best;
#else
  return VectorSet::kBaseline;
#endif
}

}  // namespace tarvik
