// The vector sets: the instruction sets that the converter's inner loops
// (its kernels) are written for, each with all of its kernels in one entry,
// listed from the most preferred to the baseline. The set a process uses is
// chosen once, as the first entry that the processor and its operating
// system support, or the one that TARVIK_VECTOR_SET names; the scanner and
// the writer hold the chosen entry and call its kernels.
//
// "baseline" runs on every processor: SSE2 on x86-64, which every such
// processor has, and one byte at a time elsewhere or with
// TARVIK_PORTABLE_SCANNER. "avx2" exists on x86-64 builds of GCC and Clang,
// and states the CPUID bits and the register state it needs.
//
// What a set is asked is a pure function of the processor's CPUID words and
// XCR0 (ProcessorWords), so a table of processors can test it anywhere.
#ifndef TARVIK_CONVERT_VECTOR_SET_H_
#define TARVIK_CONVERT_VECTOR_SET_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "convert/kernels.h"

namespace tarvik {

// What the processor says of itself: CPUID leaf 1's ECX, leaf 7 (subleaf
// 0)'s EBX and ECX, and XCR0, the register state the operating system saves
// (0 where the processor has no XGETBV or the system does not enable it).
// Words of a leaf that the processor does not have are 0.
struct ProcessorWords {
  uint32_t leaf1Ecx = 0;
  uint32_t leaf7Ebx = 0;
  uint32_t leaf7Ecx = 0;
  uint64_t xcr0 = 0;
};

struct VectorSet {
  // The name TARVIK_VECTOR_SET takes: "baseline" or "avx2".
  std::string_view name;
  // The bits that must all be set in each word for the set to run.
  ProcessorWords needs;
  Kernels kernels;
};

// Every set this build has, most preferred first; the last is the baseline.
std::span<const VectorSet> vectorSets();

// The baseline set, which every processor runs.
const VectorSet& baselineVectorSet();

// Whether a processor that gives `words` runs `set`.
bool runs(const VectorSet& set, const ProcessorWords& words);

// The first set of vectorSets() that a processor giving `words` runs.
const VectorSet& bestVectorSet(const ProcessorWords& words);

struct VectorSetChoice {
  const VectorSet* set;
  std::string note;  // a line for standard error, with its LF; empty if none is due
};

// The set to use for `forced`, the value of TARVIK_VECTOR_SET (empty when it
// is unset or empty): the set of that name where the processor runs it;
// else the best set, with a note that says why the one asked for is not
// used.
VectorSetChoice chooseVectorSet(std::string_view forced, const ProcessorWords& words);

// This processor's words, asked once.
const ProcessorWords& thisProcessor();

// The choice for this process: chooseVectorSet() of the environment's
// TARVIK_VECTOR_SET and this processor, made on the first call. The
// scanner, the writer and the converter use its set unless given another.
const VectorSetChoice& processVectorSet();
inline const VectorSet& chosenVectorSet() {
  return *processVectorSet().set;
}

}  // namespace tarvik

#endif  // TARVIK_CONVERT_VECTOR_SET_H_
