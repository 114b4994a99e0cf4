#include "convert/vector_set.h"

#include <cstdlib>

#if defined(TARVIK_WIDE_KERNELS)
#include <cpuid.h>
#endif

namespace tarvik {
namespace {

// CPUID leaf 1, ECX.
constexpr uint32_t kPopcnt = 1u << 23;
constexpr uint32_t kOsXsave = 1u << 27;  // the system enabled XGETBV
constexpr uint32_t kAvx = 1u << 28;
// Leaf 7, EBX.
constexpr uint32_t kBmi1 = 1u << 3;
constexpr uint32_t kAvx2 = 1u << 5;
// XCR0: the system saves the SSE and AVX registers.
constexpr uint64_t kAvxState = 0x06;

// Most preferred first; the baseline last.
const VectorSet kSets[] = {
#if defined(TARVIK_WIDE_KERNELS)
    {"avx2", {kPopcnt | kOsXsave | kAvx, kBmi1 | kAvx2, 0, kAvxState}, kAvx2Kernels},
#endif
#if defined(TARVIK_SSE2_KERNELS)
    {"baseline", {}, kSse2Kernels},
#else
    {"baseline", {}, kPortableKernels},
#endif
};

bool hasAll(uint64_t word, uint64_t bits) {
  return (word & bits) == bits;
}

// `value` as the note shows it, on one line: each byte that is not printable
// ASCII as '?', and cut after 40 bytes.
std::string shown(std::string_view value) {
  constexpr size_t kShownBytes = 40;
  std::string text(value.substr(0, kShownBytes));
  for (char& c : text) {
    if (c < 0x20 || c > 0x7E) c = '?';
  }
  if (value.size() > kShownBytes) text += "...";
  return text;
}

#if defined(TARVIK_WIDE_KERNELS)
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
// glibc asks the processor at start and keeps its answers; this is the
// record that its <sys/platform/x86.h> reads (which does not compile as C++
// with clang, hence the declaration here): for each leaf, the CPUID words
// EAX, EBX, ECX and EDX as the processor gave them, and glibc's own view of
// what it may use. Index 0 is leaf 1, index 1 leaf 7 subleaf 0; a leaf the
// processor lacks holds zeros.
struct GlibcCpuidLeaf {
  unsigned int words[4];
  unsigned int active[4];
};
extern "C" const GlibcCpuidLeaf*
__x86_get_cpuid_feature_leaf(  // NOLINT(bugprone-reserved-identifier)
    unsigned int index);

// CPUID leaves 1 and 7 from glibc's record, since in a virtual machine every
// CPUID instruction traps to the hypervisor.
void askLeaves(ProcessorWords* words) {
  constexpr unsigned kLeaf1 = 0;
  constexpr unsigned kLeaf7 = 1;
  constexpr unsigned kEbx = 1;
  constexpr unsigned kEcx = 2;
  words->leaf1Ecx = __x86_get_cpuid_feature_leaf(kLeaf1)->words[kEcx];
  const GlibcCpuidLeaf* const leaf7 = __x86_get_cpuid_feature_leaf(kLeaf7);
  words->leaf7Ebx = leaf7->words[kEbx];
  words->leaf7Ecx = leaf7->words[kEcx];
}
#else
// CPUID leaves 1 and 7, each asked once (in a virtual machine each traps to
// the hypervisor); the compiler's __builtin_cpu_supports would add a
// constructor that asks at every start.
void askLeaves(ProcessorWords* words) {
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  const unsigned maxLeaf = __get_cpuid_max(0, nullptr);
  if (maxLeaf < 1) return;
  __cpuid(1, eax, ebx, ecx, edx);
  words->leaf1Ecx = ecx;
  if (maxLeaf >= 7) {
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    words->leaf7Ebx = ebx;
    words->leaf7Ecx = ecx;
  }
}
#endif

// The CPUID words, and XCR0 where the system enabled XGETBV, on the first
// call.
ProcessorWords askProcessor() {
  ProcessorWords words;
  askLeaves(&words);
  if ((words.leaf1Ecx & kOsXsave) != 0) {
    uint32_t low = 0;
    uint32_t high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    words.xcr0 = uint64_t{high} << 32 | low;
  }
  return words;
}
#else
ProcessorWords askProcessor() {
  return {};
}
#endif

}  // namespace

std::span<const VectorSet> vectorSets() {
  return kSets;
}

const VectorSet& baselineVectorSet() {
  return kSets[std::size(kSets) - 1];
}

bool runs(const VectorSet& set, const ProcessorWords& words) {
  return hasAll(words.leaf1Ecx, set.needs.leaf1Ecx) && hasAll(words.leaf7Ebx, set.needs.leaf7Ebx) &&
         hasAll(words.leaf7Ecx, set.needs.leaf7Ecx) && hasAll(words.xcr0, set.needs.xcr0);
}

const VectorSet& bestVectorSet(const ProcessorWords& words) {
  for (const VectorSet& set : kSets) {
    if (runs(set, words)) return set;
  }
  return baselineVectorSet();
}

VectorSetChoice chooseVectorSet(std::string_view forced, const ProcessorWords& words) {
  const VectorSet& best = bestVectorSet(words);
  if (forced.empty()) return {&best, {}};
  std::string why;
  const VectorSet* named = nullptr;
  for (const VectorSet& set : kSets) {
    if (set.name == forced) named = &set;
  }
  if (named != nullptr && runs(*named, words)) return {named, {}};
  if (named != nullptr) {
    why = "this processor lacks it";
  } else {
    why = "no such set (this build has";
    for (const VectorSet& set : kSets) {
      why += ' ';
      why += set.name;
    }
    why += ')';
  }
  std::string note = "tarvik: TARVIK_VECTOR_SET=";
  note += shown(forced);
  note += ": ";
  note += why;
  note += "; using ";
  note += best.name;
  note += '\n';
  return {&best, note};
}

const ProcessorWords& thisProcessor() {
  static const ProcessorWords words = askProcessor();
  return words;
}

const VectorSetChoice& processVectorSet() {
  static const VectorSetChoice choice = [] {
    const char* const forced = std::getenv("TARVIK_VECTOR_SET");  // NOLINT(concurrency-mt-unsafe)
    return chooseVectorSet(forced == nullptr ? "" : forced, thisProcessor());
  }();
  return choice;
}

}  // namespace tarvik
